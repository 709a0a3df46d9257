#pragma once
// ConnectionKeeper: open database connections kept from one customer to the next, so that no
// customer waits for a login. The start-up check hands its connections over; every database
// operation borrows one and gives it back; while the kiosk is idle, one cheap round trip on each
// keeps it alive, or finds it dead and replaces it with a fresh login, before a customer needs it.
// Shared (std::shared_ptr) by every copy of the check-in processor; every member may be called
// from any thread. Kept connections commit each statement by themselves (OdbcCommit::
// each_statement), so that none holds a transaction between two users.

#include "odbc/odbc.h"

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace kiosk {

class ConnectionKeeper {
 public:
  // `limits` bound the keeper's own logins and probes; `per_database` is how many idle
  // connections it keeps, and brings each database up to, for one connection string.
  explicit ConnectionKeeper(OdbcTimeLimits limits, std::size_t per_database = 1);
  ~ConnectionKeeper();
  ConnectionKeeper(const ConnectionKeeper&) = delete;
  ConnectionKeeper& operator=(const ConnectionKeeper&) = delete;

  // Keeps `connection`, open with `connection_string` and committing each statement (the
  // start-up check's, for instance); the database is one the keeper keeps connections for from
  // now on. A null connection only names the database.
  void keep(const QString& connection_string, std::unique_ptr<OdbcConnection> connection);

  // An idle kept connection for `connection_string` that the driver does not know to be dead,
  // or nullptr when there is none (the caller then logs in itself). While the keeper is probing
  // the string's connections, waits for the probe to give one back. Never throws.
  std::unique_ptr<OdbcConnection> take(const QString& connection_string);

  // Ends a loan: the connection is kept again when the driver does not know it to be dead and
  // the keeper keeps that database and holds fewer than `per_database` idle ones; otherwise it
  // is closed. Kept connections commit each statement, so a failed call leaves nothing open on
  // them. Never throws.
  void give_back(const QString& connection_string, std::unique_ptr<OdbcConnection> connection);

  // Runs one cheap round trip on every idle kept connection; one that fails is closed. Then logs
  // in afresh until every database kept has `per_database` idle connections. Blocks for those
  // round trips and logins (each within the limits): call it off the screen's thread. A failed
  // login is logged once per database and leaves it for the next refresh. Returns the databases
  // left without any connection because their login failed, one line each ("Database connection
  // error: " and the diagnostic); empty when every database answered, if only to a fresh login
  // after a dropped connection. Never throws.
  QStringList refresh();

  // Idle connections kept for `connection_string` (for tests).
  std::size_t idle(const QString& connection_string) const;

 private:
  struct Database {
    std::vector<std::unique_ptr<OdbcConnection>> idle;
    int probing = 0;  // connections out for a probe
  };

  const OdbcTimeLimits limits_;
  const std::size_t per_database_;
  mutable std::mutex mutex_;
  std::condition_variable probe_ended_;
  std::map<QString, Database> databases_;
};

}  // namespace kiosk
