#pragma once
// The start-up check of both databases, with the same driver, connection strings and commit
// mode as the check-in processor's, so that its connections can serve the first customer. Each
// function either gives an open connection, which the main window hands to the kiosk screen's
// connection keeper, or logs why not and gives nullptr. Neither throws. Both connect within
// `limits` (a login slower than its time-out is a connection error like any other).

#include "shell/deployment_settings.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <memory>

namespace kiosk {

class OdbcConnection;

// The check-in database of section `checkin`. Logs "Check-in database connection successful",
// "Missing key in checkin configuration: '<key>'" or "Check-in database connection error: ...".
std::unique_ptr<OdbcConnection> get_checkin_db_connection(const nlohmann::ordered_json& config,
                                                          const DatabaseTimeLimits& limits = {});

// The store database of the entry of `stores` named by `store_id` exactly as configured. Logs
// "Store database connection successful", "Missing key in store configuration: '<key>'" (the
// store id when `stores` has no entry for it) or "Store database connection error: ...".
std::unique_ptr<OdbcConnection> get_store_db_connection(const nlohmann::ordered_json& config,
                                                        const DatabaseTimeLimits& limits = {});

// The start-up check of both databases: the check-in database first, then the store database,
// always both, whatever the first gave. Takes its inputs by value and touches nothing else, so it
// may run on a worker thread; its log lines are the two functions' own.
struct StartupConnections {
  std::unique_ptr<OdbcConnection> checkin;  // nullptr: logged why not
  std::unique_ptr<OdbcConnection> store;
  // The ERROR line logged for each one that did not open (its SQLSTATE and the driver's text),
  // for staff; empty for one that opened.
  QString checkin_failure;
  QString store_failure;
  bool both() const { return checkin && store; }
};
StartupConnections check_both_databases(nlohmann::ordered_json config, DatabaseTimeLimits limits);

}  // namespace kiosk
