#include "checkin/checkin_processor.h"

#include "checkin/configuration_error.h"
#include "checkin/connection_string.h"
#include "odbc/odbc.h"
#include "receipt/receipt_fonts.h"
#include "shell/log.h"

namespace kiosk {

CheckInProcessor::CheckInProcessor(const Config& config, Translate translate, ShowMessage show_error_message,
                                   ShowMessage show_success_message, ShowReceipt show_receipt, QString store_id,
                                   QString receipt_font_path, QString receipt_cjk_font_path)
    : config(config),
      translate(std::move(translate)),
      show_error_message(std::move(show_error_message)),
      show_success_message(std::move(show_success_message)),
      show_receipt(std::move(show_receipt)),
      store_id(std::move(store_id)),
      receipt_font_path(std::move(receipt_font_path)),
      receipt_cjk_font_path(std::move(receipt_cjk_font_path)) {}

CheckInProcessor::~CheckInProcessor() = default;

QString CheckInProcessor::create_checkin_connection_string() const {
  auto section = config.find("checkin");
  if (section == config.end()) throw ConfigurationError("checkin");
  return connection_string(QLatin1String(kProcessorDriver), connection_settings(*section, "checkin"));
}

QString CheckInProcessor::create_store_connection_string(const QString& store_id) const {
  const std::string key = store_id.toStdString();
  auto stores = config.find("stores");
  if (stores == config.end() || !stores->is_object()) throw ConfigurationError("stores");
  auto entry = stores->find(key);
  if (entry == stores->end()) throw ConfigurationError(key);
  return connection_string(QLatin1String(kProcessorDriver), connection_settings(*entry, key));
}

std::unique_ptr<OdbcConnection> CheckInProcessor::get_db_connection(const QString& connection_string) const {
  try {
    std::unique_ptr<OdbcConnection> connection = OdbcConnection::connect(
        connection_string, {db_time_limits.login_timeout_s, db_time_limits.query_timeout_s});
    log::info("Database connection successful");
    return connection;
  } catch (const OdbcError& e) {
    log::error(QLatin1String("Database connection error: ") + e.diagnostic().text());
    return nullptr;
  }
}

}  // namespace kiosk
