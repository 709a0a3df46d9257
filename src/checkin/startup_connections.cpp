#include "checkin/startup_connections.h"

#include "checkin/configuration_error.h"
#include "checkin/connection_string.h"
#include "odbc/odbc.h"
#include "shell/json_excerpt.h"
#include "shell/log.h"

#include <QString>

#include <string>

namespace kiosk {
namespace {

struct DatabaseNames {
  const char* title;        // "Check-in" or "Store", starting the outcome lines
  const char* config_name;  // "checkin" or "store", in the missing-key line
};

// A configuration section and the name a missing-key line gives it when it is not an object.
struct Section {
  const nlohmann::ordered_json& json;
  std::string name;
};

const nlohmann::ordered_json& member(const nlohmann::ordered_json& object, const std::string& key) {
  if (!object.is_object()) throw ConfigurationError(key);
  auto it = object.find(key);
  if (it == object.end()) throw ConfigurationError(key);
  return *it;
}

Section checkin_section(const nlohmann::ordered_json& config) { return {member(config, "checkin"), "checkin"}; }

// The entry keyed by `store_id` exactly as configured: a store id that is not text names no entry.
Section store_section(const nlohmann::ordered_json& config) {
  const nlohmann::ordered_json& store_id = member(config, "store_id");
  const nlohmann::ordered_json& stores = member(config, "stores");
  if (!store_id.is_string()) throw ConfigurationError(json_excerpt(store_id).toStdString());
  const std::string key = store_id.get<std::string>();
  return {member(stores, key), key};
}

std::unique_ptr<OdbcConnection> connect_at_startup(const nlohmann::ordered_json& config,
                                                   Section (*section_of)(const nlohmann::ordered_json&),
                                                   const DatabaseNames& names, const DatabaseTimeLimits& limits,
                                                   QString* failure = nullptr) {
  const auto error = [failure](const QString& line) {
    log::error(line);
    if (failure != nullptr) *failure = line;
  };
  try {
    const Section section = section_of(config);
    const QString text =
        connection_string(QLatin1String(kProcessorDriver), connection_settings(section.json, section.name));
    // Committing each statement, as the processor's connections do, so that the kiosk screen's
    // connection keeper can lend it to the first customer.
    std::unique_ptr<OdbcConnection> connection =
        OdbcConnection::connect(text, {limits.login_timeout_s, limits.query_timeout_s}, OdbcCommit::each_statement);
    log::info(std::string(names.title) + " database connection successful");
    return connection;
  } catch (const ConfigurationError& e) {
    error(QString::fromStdString(std::string("Missing key in ") + names.config_name + " configuration: " + e.what()));
  } catch (const OdbcError& e) {
    error(QLatin1String(names.title) + QLatin1String(" database connection error: ") + e.diagnostic().text());
  } catch (const std::exception& e) {
    error(QString::fromStdString(std::string(names.title) + " database connection error: " + e.what()));
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<OdbcConnection> get_checkin_db_connection(const nlohmann::ordered_json& config,
                                                          const DatabaseTimeLimits& limits) {
  return connect_at_startup(config, checkin_section, {"Check-in", "checkin"}, limits);
}

std::unique_ptr<OdbcConnection> get_store_db_connection(const nlohmann::ordered_json& config,
                                                        const DatabaseTimeLimits& limits) {
  return connect_at_startup(config, store_section, {"Store", "store"}, limits);
}

StartupConnections check_both_databases(nlohmann::ordered_json config, DatabaseTimeLimits limits) {
  StartupConnections connections;
  connections.checkin = connect_at_startup(config, checkin_section, {"Check-in", "checkin"}, limits,
                                           &connections.checkin_failure);
  connections.store = connect_at_startup(config, store_section, {"Store", "store"}, limits,
                                         &connections.store_failure);
  return connections;
}

}  // namespace kiosk
