#include "connection_string.h"
#include "database_pool.h"
#include "events.h"
#include "fault_table.h"
#include "handles.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace kiosk::standin {

namespace {

std::atomic<int> next_connection_id{1};

// Runs one statement without results; returns SQLite's code and sets `message`.
int run(sqlite3* db, const char* sql, std::string& message) {
  char* error = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
  message = error != nullptr ? error : "";
  sqlite3_free(error);
  return rc;
}

// The failure a CONNECT fault makes of this login, after its delay; nothing when it lets the
// login go on. Using the fault up writes to the database, so it may wait for a lock, within the
// login time-out.
std::optional<DriverError> connect_fault(sqlite3* db, const TimeLimit& limit) {
  LockWait wait(db, limit);
  std::optional<Fault> fault = find_fault(db, FaultPoint::connect, {});
  if (!fault) return std::nullopt;
  use_up_fault(db, fault->row_id);
  if (wait.gave_up() || !limit.sleep_for(fault->delay)) return login_timeout_error();
  if (fault->failure) return DriverError({*fault->failure});
  return std::nullopt;
}

}  // namespace

Connection::Connection(Environment* env) : HandleBase(HandleTag::connection), environment(env) {}

Connection::~Connection() { disconnect(); }

void Connection::connect(const std::string& connection_string) {
  if (connected()) throw DriverError("08002", 0, "Connection name in use");
  ConnectionString parsed(connection_string);
  LoginRequest request;
  request.server = parsed.value("SERVER").value_or(parsed.value("ADDRESS").value_or(""));
  request.database = parsed.value("DATABASE").value_or("master");
  request.user = parsed.value("UID").value_or(parsed.value("USER ID").value_or(""));
  request.password = parsed.value("PWD").value_or(parsed.value("PASSWORD").value_or(""));
  nlohmann::ordered_json event{{"event", "connect"},
                               {"driver", parsed.value("DRIVER").value_or("")},
                               {"server", request.server},
                               {"database", request.database},
                               {"user", request.user}};
  // Everything a login takes counts against the login time-out, as it does for SQL Server.
  const TimeLimit limit = TimeLimit::seconds_from_now(login_timeout_seconds);
  try {
    // A login over TLS costs about three round trips.
    if (!wait_round_trips(3, limit)) throw login_timeout_error();
    SqliteDatabase db = open_server_database(request, limit, path_);
    if (auto fault = connect_fault(db.get(), limit)) {
      return_pooled_database(path_, std::move(db));
      throw *fault;
    }
    db_ = std::move(db);
  } catch (const DriverError& error) {
    event["event"] = "connect_failed";
    event["sqlstate"] = error.records().front().sqlstate;
    event["message"] = error.records().front().message;
    record_event(std::move(event));
    throw;
  }
  server_folder_ = std::filesystem::path(path_).parent_path().string();
  restart_mark_ = restart_mark();
  link_lost_ = false;
  server_ = request.server;
  database_ = request.database;
  user_ = request.user;
  connection_string_ = connection_string;
  habits_ = server_habits(request.server);
  id_ = next_connection_id++;
  in_transaction_ = false;
  count_connection_opened();
  event["connection"] = id_;
  record_event(std::move(event));
}

void Connection::disconnect() {
  if (!connected()) return;
  statements_.clear();
  if (in_transaction_) {
    const TimeLimit no_limit;
    LockWait wait(db(), no_limit);
    rollback_open_transaction();
    record_event({{"event", "rollback"}, {"connection", id_}, {"reason", "disconnect"}});
  }
  return_pooled_database(path_, std::move(db_));
  db_.reset();
  count_connection_closed();
  record_event({{"event", "disconnect"}, {"connection", id_}, {"server", server_}, {"database", database_}});
}

std::string Connection::restart_mark() const {
  std::ifstream file(std::filesystem::path(server_folder_) / "restart_count");
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool Connection::dead() {
  if (!connected()) return true;
  if (link_lost_) return true;
  // SERVER=h names ROOT/h as the root is now; a test that moved to another root, or removed the
  // folder, has taken the server away.
  const char* root = std::getenv("SQLSERVER_STANDIN_ROOT");
  std::error_code error;
  if (root == nullptr || (std::filesystem::path(root) / server_).string() != server_folder_ ||
      !std::filesystem::is_directory(server_folder_, error)) {
    lose_link("server gone");
  } else if (restart_mark() != restart_mark_) {
    lose_link("server restarted");
  }
  return link_lost_;
}

void Connection::lose_link(const std::string& cause) {
  if (link_lost_) return;
  if (in_transaction_) rollback_open_transaction();
  link_lost_ = true;
  record_event({{"event", "connection_lost"}, {"connection", id_}, {"cause", cause}});
}

void Connection::begin_round_trip() {
  if (dead()) {
    throw DriverError("08S01", 10054,
                      "TCP Provider: An existing connection was forcibly closed by the remote host.");
  }
}

void Connection::reset() {
  if (!connected()) return;
  if (in_transaction_ && !link_lost_) {
    rollback_open_transaction();
    record_event({{"event", "rollback"}, {"connection", id_}, {"reason", "reset"}});
  }
  autocommit_ = true;
  login_timeout_seconds = 0;
  record_event({{"event", "reset"}, {"connection", id_}});
}

void Connection::set_autocommit(bool on) {
  if (on && !autocommit_ && in_transaction_) end_transaction(true);
  autocommit_ = on;
}

void Connection::end_transaction(bool commit) {
  if (!connected()) throw DriverError("08003", 0, "Connection not open");
  wait_round_trips(1);
  // A commit holds what it needs already; it waits only for readers that are still reading.
  const TimeLimit no_limit;
  LockWait wait(db(), no_limit);
  nlohmann::ordered_json event{{"event", commit ? "commit" : "rollback"}, {"connection", id_}};
  try {
    begin_round_trip();
  } catch (const DriverError& error) {
    event["sqlstate"] = error.records().front().sqlstate;
    record_event(std::move(event));
    throw;
  }
  if (commit) {
    std::optional<Fault> fault = find_fault(db(), FaultPoint::commit, {});
    if (fault) use_fault(fault->row_id);
    if (fault && fault->failure) {
      event["sqlstate"] = fault->failure->sqlstate;
      record_event(std::move(event));
      // A communication failure takes the session with it.
      if (fault->failure->sqlstate == "08S01") lose_link("injected fault");
      throw DriverError({*fault->failure});
    }
    if (in_transaction_) {
      std::string message;
      int rc = run(db(), "COMMIT", message);
      if (rc != SQLITE_OK) {
        DiagnosticRecord record = record_from_sqlite(rc, message);
        event["sqlstate"] = record.sqlstate;
        record_event(std::move(event));
        throw DriverError({record});
      }
      in_transaction_ = false;
      faults_in_transaction_.clear();
    }
  } else if (in_transaction_) {
    rollback_open_transaction();
  }
  record_event(std::move(event));
}

void Connection::rollback_open_transaction() {
  std::string message;
  run(db(), "ROLLBACK", message);
  in_transaction_ = false;
  std::vector<std::int64_t> used = std::move(faults_in_transaction_);
  faults_in_transaction_.clear();
  for (std::int64_t row_id : used) use_up_fault(db(), row_id);
}

void Connection::use_fault(std::int64_t row_id) {
  use_up_fault(db(), row_id);
  if (in_transaction_) faults_in_transaction_.push_back(row_id);
}

void Connection::before_statement(StatementKind kind, const std::string& collapsed_text, const LockWait& wait,
                                  const TimeLimit& limit) {
  begin_round_trip();
  if (auto fault = find_fault(db(), FaultPoint::statement, collapsed_text)) {
    use_fault(fault->row_id);
    if (wait.gave_up() || !limit.sleep_for(fault->delay)) throw query_timeout_error();
    if (fault->failure) {
      // A communication failure takes the session with it.
      if (fault->failure->sqlstate == "08S01") lose_link("injected fault");
      throw DriverError({*fault->failure});
    }
  }
  if (in_transaction_ || kind == StatementKind::read) return;
  if (autocommit_ && kind != StatementKind::transaction_batch) return;
  // Writes and the UPDLOCK, HOLDLOCK read take the database's write lock until the
  // transaction ends; a second connection waits here (the statement's LockWait) rather than
  // fail, which serialises the check-in counter across connections and processes.
  std::string message;
  int rc = run(db(), "BEGIN IMMEDIATE", message);
  if (wait.gave_up()) throw query_timeout_error();
  if (rc != SQLITE_OK) throw DriverError({record_from_sqlite(rc, message)});
  in_transaction_ = true;
}

void Connection::roll_back_after_timeout() {
  if (!in_transaction_) return;
  rollback_open_transaction();
  record_event({{"event", "rollback"}, {"connection", id_}, {"reason", "timeout"}});
}

void Connection::finish_batch() {
  if (!autocommit_ || !in_transaction_) return;
  // The batch's COMMIT TRANSACTION is the commit a COMMIT fault stands for.
  if (std::optional<Fault> fault = find_fault(db(), FaultPoint::commit, {})) {
    use_fault(fault->row_id);
    if (fault->failure) {
      rollback_open_transaction();
      if (fault->failure->sqlstate == "08S01") lose_link("injected fault");
      throw DriverError({*fault->failure});
    }
  }
  std::string message;
  int rc = run(db(), "COMMIT", message);
  if (rc != SQLITE_OK) {
    DiagnosticRecord record = record_from_sqlite(rc, message);
    rollback_open_transaction();
    throw DriverError({record});
  }
  in_transaction_ = false;
  faults_in_transaction_.clear();
}

void Connection::abort_batch() {
  if (in_transaction_) rollback_open_transaction();
}

void Connection::sync_transaction_state() {
  if (in_transaction_ && sqlite3_get_autocommit(db()) != 0) {
    in_transaction_ = false;
    faults_in_transaction_.clear();
  }
}

Statement* Connection::add_statement() {
  statements_.push_back(std::make_unique<Statement>(this));
  return statements_.back().get();
}

void Connection::remove_statement(Statement* statement) {
  auto found = std::find_if(statements_.begin(), statements_.end(),
                            [&](const std::unique_ptr<Statement>& s) { return s.get() == statement; });
  if (found != statements_.end()) statements_.erase(found);
}

}  // namespace kiosk::standin
