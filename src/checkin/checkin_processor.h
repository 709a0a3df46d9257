#pragma once
// CheckInProcessor: where the kiosk's two databases are and how long a connection may wait. A
// small value, copied into every database step, so that a step on the worker thread shares
// nothing with the screen. Every operation of the check-in library takes one and opens (and
// closes) its own connection through it.

#include "shell/deployment_settings.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <memory>

namespace kiosk {

class OdbcConnection;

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
  // An open connection (autocommit off) within `db_time_limits()`, or nullptr after logging the
  // driver's diagnostic (a login time-out among them).
  std::unique_ptr<OdbcConnection> get_db_connection(const QString& connection_string) const;

  const QString& store_id() const { return store_id_; }
  const DatabaseTimeLimits& db_time_limits() const { return db_time_limits_; }

 private:
  Config checkin_;  // the `checkin` section, or null
  Config stores_;   // the `stores` section, or null
  QString store_id_;
  DatabaseTimeLimits db_time_limits_;
};

}  // namespace kiosk
