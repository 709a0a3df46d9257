#pragma once
// The driver's three handle objects. Each ODBC handle is a pointer to one of them; the tag lets
// an entry point refuse a handle of the wrong kind. A connection owns its statements (freed with
// it, as SQLDisconnect frees them) and its SQLite database; a statement must not outlive its
// connection.

#include "data_conversion.h"
#include "diagnostics.h"
#include "result_set.h"
#include "server_folder.h"
#include "statement_table.h"
#include "time_limit.h"

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kiosk::standin {

enum class HandleTag : std::uint32_t { environment = 0x53534531, connection = 0x53534332, statement = 0x53535333 };

struct HandleBase {
  explicit HandleBase(HandleTag t) : tag(t) {}
  HandleTag tag;
  Diagnostics diagnostics;
};

struct Environment : HandleBase {
  Environment() : HandleBase(HandleTag::environment) {}
  SQLINTEGER odbc_version = SQL_OV_ODBC3;
};

class Statement;

class Connection : public HandleBase {
 public:
  explicit Connection(Environment* environment);
  ~Connection();  // disconnects, rolling back what was not committed
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Logs in with an ODBC connection string (SERVER, DATABASE, UID, PWD). Throws DriverError.
  void connect(const std::string& connection_string);
  // Rolls back an open transaction, frees the statements and closes the database.
  void disconnect();
  bool connected() const { return db_ != nullptr; }
  // SQL_ATTR_CONNECTION_DEAD, answered without a round trip as a network driver answers it from
  // its socket: true once the link is lost (a communication failure, or the server restarted
  // since the login, see ROOT/h/restart_count) and for a connection that is not open.
  bool dead();
  // SQL_ATTR_RESET_CONNECTION, set by a pooling driver manager before the connection goes back
  // to its pool: an open transaction is rolled back and the attributes return to their defaults
  // (autocommit on), so that the next user starts as after a fresh login. No round trip.
  void reset();
  // Called at the start of every round trip (statement, commit, rollback): fails with 08S01
  // when the link is lost. Throws DriverError.
  void begin_round_trip();

  // Switching autocommit on commits an open transaction, as ODBC requires.
  void set_autocommit(bool on);
  bool autocommit() const { return autocommit_; }
  // SQLEndTran. Throws DriverError (a COMMIT fault, a lock time-out).
  void end_transaction(bool commit);

  // Called by a statement before it runs, inside its LockWait: applies a matching fault (its
  // delay within `limit`, then its failure), and opens the write transaction that writes and
  // locking reads need while autocommit is off, waiting for another connection's lock within
  // `limit`. Throws DriverError (HYT00 "Query timeout expired" when the limit ends).
  void before_statement(StatementKind kind, const std::string& collapsed_text, const LockWait& wait,
                        const TimeLimit& limit);
  // After a statement's query time-out: rolls back the open transaction, as the driver's
  // cancellation does.
  void roll_back_after_timeout();
  // After the statements of a transaction_batch ran: with autocommit on, commits the batch's
  // transaction (a COMMIT fault fails it and rolls it back). Throws DriverError.
  void finish_batch();
  // After a transaction_batch failed: rolls back the whole open transaction (XACT_ABORT).
  void abort_batch();

  // After a failed statement: SQLite ends the transaction itself on some failures.
  void sync_transaction_state();

  Statement* add_statement();
  void remove_statement(Statement* statement);

  sqlite3* db() const { return db_.get(); }
  int id() const { return id_; }
  const std::string& database_name() const { return database_; }
  const std::string& server_name() const { return server_; }
  const std::string& connection_string() const { return connection_string_; }
  const ServerHabits& habits() const { return habits_; }

  Environment* environment;
  long login_timeout_seconds = 0;  // SQL_ATTR_LOGIN_TIMEOUT; 0: no limit

 private:
  void use_fault(std::int64_t row_id);
  void rollback_open_transaction();
  // The server's side of a lost link: it rolls back what was open, and every later round trip
  // fails with 08S01.
  void lose_link(const std::string& cause);
  std::string restart_mark() const;

  SqliteDatabase db_;
  std::string path_;  // the database file
  std::string server_folder_;
  std::string restart_mark_;  // ROOT/h/restart_count at the login
  bool link_lost_ = false;
  bool autocommit_ = true;
  bool in_transaction_ = false;
  // Faults used up inside the open transaction; a rollback would restore them, so they are
  // used up again after one.
  std::vector<std::int64_t> faults_in_transaction_;
  std::vector<std::unique_ptr<Statement>> statements_;
  std::string server_;
  std::string database_;
  std::string user_;
  std::string connection_string_;
  ServerHabits habits_;
  int id_ = 0;
};

struct ColumnBinding {
  SQLSMALLINT c_type = SQL_C_DEFAULT;
  SQLPOINTER target = nullptr;
  SQLLEN buffer_length = 0;
  SQLLEN* indicator = nullptr;
};

class Statement : public HandleBase {
 public:
  explicit Statement(Connection* connection);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Remembers the text; a text the server does not know fails when it is executed.
  void prepare(std::string text);
  // Runs the prepared text with the bound parameters. Throws DriverError.
  void execute();
  // A result made by the driver itself (SQLGetTypeInfo).
  void set_result(ResultSet result);
  void close_cursor();

  bool prepared() const { return !text_.empty(); }
  bool cursor_open() const { return cursor_open_; }
  // The columns of the result, known from the prepared statement before it runs.
  const std::vector<ColumnInfo>& columns() const;
  int parameter_count() const;
  SQLLEN row_count() const { return row_count_; }

  // SQL_SUCCESS, SQL_SUCCESS_WITH_INFO (a bound column truncated) or SQL_NO_DATA.
  SQLRETURN fetch();
  SQLRETURN get_data(SQLUSMALLINT column, SQLSMALLINT c_type, SQLPOINTER target, SQLLEN buffer_length,
                     SQLLEN* indicator);

  Connection* connection;
  long query_timeout_seconds = 0;  // SQL_ATTR_QUERY_TIMEOUT; 0: no limit
  std::vector<ParameterBinding> parameters;  // index 0 is parameter 1
  std::vector<ColumnBinding> column_bindings;  // index 0 is column 1

 private:
  void finalize();

  std::string text_;
  const KnownStatement* known_ = nullptr;
  std::vector<sqlite3_stmt*> prepared_;  // a batch has several; the last gives the result
  std::vector<ColumnInfo> prepared_columns_;
  ResultSet result_;
  bool cursor_open_ = false;
  std::size_t next_row_ = 0;
  bool on_row_ = false;
  SQLLEN row_count_ = -1;
  int data_column_ = 0;  // column of the last SQLGetData, for reads in pieces
  std::size_t data_offset_ = 0;
};

}  // namespace kiosk::standin
