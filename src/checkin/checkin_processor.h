#pragma once
// CheckInProcessor: where the kiosk's two databases are and how long a connection may wait. A
// small value, copied into every database step, so that a step on the worker thread shares
// nothing with the screen but the connection keeper, which is made for that. Every operation of
// the check-in library takes one and borrows its connection through it: a kept one when the
// keeper has one, otherwise a fresh login; the connection goes back to the keeper (or is closed)
// when the operation ends.

#include "shell/deployment_settings.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <memory>

namespace kiosk {

class ConnectionKeeper;
class OdbcConnection;

// Ends the loan of a connection: back to the keeper it came through, or closed without one.
struct ConnectionReturn {
  std::shared_ptr<ConnectionKeeper> keeper;
  QString connection_string;
  void operator()(OdbcConnection* connection) const;
};
using DbConnection = std::unique_ptr<OdbcConnection, ConnectionReturn>;

class CheckInProcessor {
 public:
  using Config = nlohmann::ordered_json;

  // Keeps a copy of the configuration's `checkin` and `stores` sections, the kiosk's own
  // `store_id` and the limits of every connection.
  CheckInProcessor(const Config& config, QString store_id, DatabaseTimeLimits db_time_limits = {});

  // The processor connection string of the check-in database.
  // Throws ConfigurationError naming a missing member of `checkin`.
  QString create_checkin_connection_string() const;
  // The processor connection string of that store's database. Throws ConfigurationError with the
  // store id when `stores` has no entry for it, or with the missing member's name.
  QString create_store_connection_string(const QString& store_id) const;
  // An open connection that commits each statement by itself (OdbcCommit::each_statement):
  // a kept one of the connection keeper when it has one, else a fresh login within
  // `db_time_limits()`; nullptr after logging the driver's diagnostic (a login time-out among
  // them). Logs "Database connection successful" either way.
  DbConnection get_db_connection(const QString& connection_string) const;

  // From now on the connections of every copy made after this call are borrowed from `keeper`
  // and given back to it; nullptr: each operation logs in and closes its connection.
  void use_connection_keeper(std::shared_ptr<ConnectionKeeper> keeper) { keeper_ = std::move(keeper); }
  const std::shared_ptr<ConnectionKeeper>& connection_keeper() const { return keeper_; }

  const QString& store_id() const { return store_id_; }
  const DatabaseTimeLimits& db_time_limits() const { return db_time_limits_; }

 private:
  Config checkin_;  // the `checkin` section, or null
  Config stores_;   // the `stores` section, or null
  QString store_id_;
  DatabaseTimeLimits db_time_limits_;
  std::shared_ptr<ConnectionKeeper> keeper_;
};

}  // namespace kiosk
