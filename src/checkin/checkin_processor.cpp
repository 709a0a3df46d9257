/*
 * Turns the configuration into connection strings and lends out database connections. The
 * constructor copies its two sections once, so a missing one shows up only when a connection
 * string is asked for, as a ConfigurationError. A caller builds the string first and passes it to
 * get_db_connection, which tries the keeper before logging in. The string travels with the loan,
 * and the deleter hands the connection back under it.
 */
#include "checkin/checkin_processor.h"

#include "checkin/configuration_error.h"
#include "checkin/connection_keeper.h"
#include "checkin/connection_string.h"
#include "odbc/odbc.h"
#include "shell/log.h"

namespace kiosk {
namespace {

// A missing section becomes a null value, which the connection string methods test for.
CheckInProcessor::Config section_of(const CheckInProcessor::Config& config, const char* name) {
  const auto section = config.find(name);
  return section == config.end() ? CheckInProcessor::Config() : *section;
}

}  // namespace

CheckInProcessor::CheckInProcessor(const Config& config, QString store_id, DatabaseTimeLimits db_time_limits)
    : checkin_(section_of(config, "checkin")),
      stores_(section_of(config, "stores")),
      store_id_(std::move(store_id)),
      db_time_limits_(db_time_limits) {}

QString CheckInProcessor::create_checkin_connection_string() const {
  if (checkin_.is_null()) throw ConfigurationError("checkin");
  return connection_string(QLatin1String(kProcessorDriver), connection_settings(checkin_, "checkin"));
}

QString CheckInProcessor::create_store_connection_string(const QString& store_id) const {
  const std::string key = store_id.toStdString();
  // Tested before the lookup, since find on a value that is no object just gives end(), and the
  // error would then name the store instead of the section.
  if (!stores_.is_object()) throw ConfigurationError("stores");
  auto entry = stores_.find(key);
  // With entries "1" and "2", asking for "3" throws with what() reading '3'.
  if (entry == stores_.end()) throw ConfigurationError(key);
  return connection_string(QLatin1String(kProcessorDriver), connection_settings(*entry, key));
}

void ConnectionReturn::operator()(OdbcConnection* connection) const {
  // Owned again first, so that without a keeper the connection is destroyed on return. unique_ptr
  // never calls its deleter for nullptr, so a failed login gives nothing back.
  std::unique_ptr<OdbcConnection> owned(connection);
  if (keeper) keeper->give_back(connection_string, std::move(owned));
}

DbConnection CheckInProcessor::get_db_connection(const QString& connection_string) const {
  // Holds its own share of the keeper, which therefore outlives the loan.
  const ConnectionReturn give_back{keeper_, connection_string};
  if (keeper_) {
    if (std::unique_ptr<OdbcConnection> kept = keeper_->take(connection_string)) {
      log::info("Database connection successful");
      return DbConnection(kept.release(), give_back);
    }
  }
  try {
    // Each statement commits by itself: reads leave nothing open, and the one write, the
    // numbered record, is a batch that holds and commits its own transaction.
    std::unique_ptr<OdbcConnection> connection =
        OdbcConnection::connect(connection_string, {db_time_limits_.login_timeout_s, db_time_limits_.query_timeout_s},
                                OdbcCommit::each_statement);
    log::info("Database connection successful");
    return DbConnection(connection.release(), give_back);
  } catch (const OdbcError& e) {
    // Only OdbcError becomes an empty result, which callers must test for; other exceptions pass
    // through.
    log::error(QLatin1String("Database connection error: ") + e.diagnostic().text());
    return DbConnection(nullptr, give_back);
  }
}

}  // namespace kiosk
