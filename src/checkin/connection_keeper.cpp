#include "checkin/connection_keeper.h"

#include "checkin/sql_statements.h"
#include "shell/log.h"

#include <chrono>
#include <utility>

namespace kiosk {
namespace {

// One round trip that any live session answers.
bool answers(OdbcConnection& connection) {
  try {
    std::unique_ptr<OdbcStatement> statement = connection.statement();
    statement->execute(sql::kKeepAlive);
    return statement->fetch().has_value();
  } catch (const OdbcError& error) {
    log::warning(QStringLiteral("A kept database connection did not answer and is replaced: ") +
                 error.diagnostic().text());
    return false;
  }
}

}  // namespace

ConnectionKeeper::ConnectionKeeper(OdbcTimeLimits limits, std::size_t per_database)
    : limits_(limits), per_database_(per_database) {}

ConnectionKeeper::~ConnectionKeeper() = default;

void ConnectionKeeper::keep(const QString& connection_string, std::unique_ptr<OdbcConnection> connection) {
  std::unique_ptr<OdbcConnection> surplus;  // closed after the lock is released
  std::lock_guard lock(mutex_);
  Database& database = databases_[connection_string];
  if (!connection) return;
  if (database.idle.size() < per_database_ && !connection->dead()) {
    database.idle.push_back(std::move(connection));
  } else {
    surplus = std::move(connection);
  }
}

std::unique_ptr<OdbcConnection> ConnectionKeeper::take(const QString& connection_string) {
  std::vector<std::unique_ptr<OdbcConnection>> dead;  // closed after the lock is released
  std::unique_lock lock(mutex_);
  auto found = databases_.find(connection_string);
  if (found == databases_.end()) return nullptr;
  Database& database = found->second;
  // A probe holds a connection for one round trip at most, within the statement limit.
  const auto probe_limit = std::chrono::seconds(limits_.query_timeout_s > 0 ? limits_.query_timeout_s + 1 : 30);
  probe_ended_.wait_for(lock, probe_limit, [&] { return !database.idle.empty() || database.probing == 0; });
  while (!database.idle.empty()) {
    std::unique_ptr<OdbcConnection> connection = std::move(database.idle.back());
    database.idle.pop_back();
    if (!connection->dead()) return connection;
    dead.push_back(std::move(connection));
  }
  return nullptr;
}

void ConnectionKeeper::give_back(const QString& connection_string, std::unique_ptr<OdbcConnection> connection) {
  if (!connection) return;
  std::unique_ptr<OdbcConnection> closing;  // closed after the lock is released
  std::lock_guard lock(mutex_);
  auto found = databases_.find(connection_string);
  if (found != databases_.end() && found->second.idle.size() < per_database_ && !connection->dead()) {
    found->second.idle.push_back(std::move(connection));
    probe_ended_.notify_all();
  } else {
    closing = std::move(connection);
  }
}

QStringList ConnectionKeeper::refresh() {
  QStringList unanswered;
  std::vector<QString> strings;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [connection_string, database] : databases_) strings.push_back(connection_string);
  }
  for (const QString& connection_string : strings) {
    std::size_t to_probe = 0;
    {
      std::lock_guard lock(mutex_);
      to_probe = databases_[connection_string].idle.size();
    }
    // One at a time, so that a customer who comes meanwhile finds the others ready.
    for (std::size_t i = 0; i < to_probe; ++i) {
      std::unique_ptr<OdbcConnection> connection;
      {
        std::lock_guard lock(mutex_);
        Database& database = databases_[connection_string];
        if (database.idle.empty()) break;
        connection = std::move(database.idle.front());
        database.idle.erase(database.idle.begin());
        ++database.probing;
      }
      const bool alive = !connection->dead() && answers(*connection);
      {
        std::lock_guard lock(mutex_);
        Database& database = databases_[connection_string];
        --database.probing;
        if (alive && database.idle.size() < per_database_) database.idle.push_back(std::move(connection));
      }
      probe_ended_.notify_all();
      connection.reset();  // a dead one, closed outside the lock
    }
    // Fresh logins where connections are missing: the first start, or one just found dead.
    for (std::size_t login = 0; login < per_database_; ++login) {
      {
        std::lock_guard lock(mutex_);
        if (databases_[connection_string].idle.size() >= per_database_) break;
      }
      std::unique_ptr<OdbcConnection> connection;
      try {
        connection = OdbcConnection::connect(connection_string, limits_, OdbcCommit::each_statement);
      } catch (const OdbcError& error) {
        const QString line = QStringLiteral("Database connection error: ") + error.diagnostic().text();
        log::error(line);
        // A database that still has a connection (one kept of several) is not lost.
        if (idle(connection_string) == 0) unanswered << line;
        break;
      }
      give_back(connection_string, std::move(connection));
    }
  }
  return unanswered;
}

std::size_t ConnectionKeeper::idle(const QString& connection_string) const {
  std::lock_guard lock(mutex_);
  auto found = databases_.find(connection_string);
  return found == databases_.end() ? 0 : found->second.idle.size();
}

}  // namespace kiosk
