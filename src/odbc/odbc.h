#pragma once
// A thin RAII layer over the ODBC C API (through the driver manager, Unicode W functions).
// Every connection belongs to the process's one ODBC environment, made on first use and kept
// until the process ends (the driver manager's connection pool lives in it). OdbcConnection owns
// its connection handle; OdbcStatement owns one statement handle and must not outlive its
// connection. Every driver error becomes an OdbcError carrying
// the SQLSTATE and message text of each diagnostic record. sql.h never leaks out of odbc.cpp.

#include "odbc/db_value.h"

#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace kiosk {

struct OdbcDiagnosticRecord {
  QString sqlstate;  // five characters, e.g. "08001"
  int native_error = 0;
  QString message;
};

// The most diagnostic records kept of one failed call, and the most characters kept of each
// record's message: a driver's answer is bounded before it reaches a log line or an exception.
inline constexpr int kMostDiagnosticRecords = 8;
inline constexpr int kDiagnosticMessageCharacters = 1000;

// The driver's diagnostic: the records of one failed call (at most kMostDiagnosticRecords, each
// message cut after kDiagnosticMessageCharacters with "..." appended).
struct OdbcDiagnostic {
  std::vector<OdbcDiagnosticRecord> records;
  // The form used in log lines: "[SQLSTATE] message" for each record, joined by "; ".
  QString text() const;
  // SQLSTATE of the first record, or empty.
  QString sqlstate() const;
};

class OdbcError : public std::runtime_error {
 public:
  explicit OdbcError(OdbcDiagnostic diagnostic);
  const OdbcDiagnostic& diagnostic() const { return diagnostic_; }

 private:
  OdbcDiagnostic diagnostic_;
};

// A column of a result as the driver describes it.
struct OdbcColumn {
  QString name;
  int sql_type = 0;  // SQL_* type code as the driver reports it
};

class OdbcStatement;

// How long one connection may wait, in whole seconds as ODBC counts them. 0 leaves the driver's
// default, which for SQL Server's drivers is no limit for statements.
struct OdbcTimeLimits {
  int login_timeout_s = 0;  // connecting (SQL_ATTR_LOGIN_TIMEOUT)
  // Every statement of the connection (SQL_ATTR_QUERY_TIMEOUT), a lock wait included, and every
  // other request on it, such as a commit (SQL_ATTR_CONNECTION_TIMEOUT).
  int query_timeout_s = 0;
};

// How a connection's work is committed: only by commit() (autocommit off), or each statement by
// itself as it ends (the driver's autocommit; a batch that holds its own transaction commits it).
enum class OdbcCommit { explicit_commit, each_statement };

class OdbcConnection {
 public:
  // Connects with a full connection string; with explicit_commit, autocommit is switched off.
  // With the driver manager's pooling on, the connection may be a pooled one of an earlier user
  // (checked alive by the driver manager). Within the limits: a connect or a later statement that
  // runs out of its time fails like any driver error, with the driver's SQLSTATE (HYT00 for SQL
  // Server's drivers). Throws OdbcError, also when the driver refuses a limit.
  static std::unique_ptr<OdbcConnection> connect(const QString& connection_string, const OdbcTimeLimits& limits = {},
                                                 OdbcCommit commit = OdbcCommit::explicit_commit);
  // Disconnects (with pooling: hands the connection back to the pool). Whatever a writing unit
  // of work (begin_transaction) or a failed call may have left open is rolled back first, so
  // that no transaction and none of its locks outlive this object.
  ~OdbcConnection();
  OdbcConnection(const OdbcConnection&) = delete;
  OdbcConnection& operator=(const OdbcConnection&) = delete;

  // A new statement (cursor) on this connection, with the connection's query time-out. Throws
  // OdbcError.
  std::unique_ptr<OdbcStatement> statement();
  // Starts a unit of work that writes: until commit() succeeds, destroying the connection rolls
  // it back first. Reads need no such care; a failed statement or commit marks the connection
  // for the same rollback by itself. No round trip.
  void begin_transaction();
  void commit();  // throws OdbcError
  // True once the driver knows the connection is lost (SQL_ATTR_CONNECTION_DEAD, answered from
  // the driver's own state without a round trip), or when it cannot tell. Never throws.
  bool dead() const;

  struct Handles;

 private:
  explicit OdbcConnection(std::unique_ptr<Handles> handles);
  std::unique_ptr<Handles> handles_;
};

class OdbcStatement {
 public:
  ~OdbcStatement();  // closes the cursor and frees the handle
  OdbcStatement(const OdbcStatement&) = delete;
  OdbcStatement& operator=(const OdbcStatement&) = delete;

  // Prepares and executes `sql` with positional "?" parameters, bound by kind: text as
  // SQL_WVARCHAR, whole number as SQL_BIGINT, date-time as SQL_TYPE_TIMESTAMP, missing as NULL,
  // decimal as text, date as SQL_TYPE_DATE. Throws OdbcError.
  void execute(const QString& sql, const std::vector<DbValue>& parameters = {});
  // Columns of the current result (empty when the statement gave none).
  std::vector<OdbcColumn> columns() const;
  // The next row with typed values, or nullopt when there is none. Throws OdbcError.
  std::optional<std::vector<DbValue>> fetch();
  // Closes the open cursor so the statement can run again.
  void close_cursor();

  struct Handle;

 private:
  friend class OdbcConnection;
  explicit OdbcStatement(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
  std::vector<OdbcColumn> columns_;
};

}  // namespace kiosk
