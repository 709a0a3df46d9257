#pragma once
// A thin RAII layer over the ODBC C API (through the driver manager, Unicode W functions).
// OdbcConnection owns its environment and connection handles; OdbcStatement owns one statement
// handle and must not outlive its connection. Every driver error becomes an OdbcError carrying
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

// The driver's diagnostic: all records of one failed call.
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

class OdbcConnection {
 public:
  // Connects with a full connection string; autocommit is switched off. Throws OdbcError.
  static std::unique_ptr<OdbcConnection> connect(const QString& connection_string);
  // Disconnects; whatever was not committed is discarded (rolled back explicitly when the driver
  // refuses to disconnect with a transaction open).
  ~OdbcConnection();
  OdbcConnection(const OdbcConnection&) = delete;
  OdbcConnection& operator=(const OdbcConnection&) = delete;

  // A new statement (cursor) on this connection. Throws OdbcError.
  std::unique_ptr<OdbcStatement> statement();
  void commit();    // throws OdbcError
  void rollback();  // throws OdbcError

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
