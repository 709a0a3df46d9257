/*
 * Looks up one patient over a fresh connection, building environment, connection and statement
 * handles in that order, as each needs the one before. The column types noted while describing the
 * result decide how the fetched row is read; the values are then dropped and only their count is
 * returned. A failed setup, query or read call throws, and the catch block releases what was
 * opened by then.
 */
#include "direct_odbc_lookup.h"

#include "checkin/sql_statements.h"

#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace kiosk::bench {
namespace {

// SQL_SUCCESS_WITH_INFO passes too, as when a text piece is cut to the buffer. SQL_NO_DATA throws,
// so callers that expect it test for it first.
void ok(SQLRETURN rc, const char* call) {
  if (!SQL_SUCCEEDED(rc)) throw std::runtime_error(std::string(call) + " failed");
}

// Points into the QString's own zero-terminated buffer, so the string must stay alive and
// unchanged while ODBC uses it. The casts rely on a 16-bit SQLWCHAR.
SQLWCHAR* wide(const QString& text) {
  return reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(reinterpret_cast<const char16_t*>(text.utf16())));
}

// Reads one column the way any careful client does: by its described type, text in pieces.
void read_column(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT type) {
  SQLLEN indicator = 0;
  switch (type) {
    case SQL_BIT:
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT: {
      std::int64_t number = 0;
      ok(SQLGetData(stmt, column, SQL_C_SBIGINT, &number, sizeof(number), &indicator), "SQLGetData");
      return;
    }
    case SQL_TYPE_TIMESTAMP: {
      SQL_TIMESTAMP_STRUCT t{};
      ok(SQLGetData(stmt, column, SQL_C_TYPE_TIMESTAMP, &t, sizeof(t), &indicator), "SQLGetData");
      return;
    }
    case SQL_TYPE_DATE: {
      SQL_DATE_STRUCT d{};
      ok(SQLGetData(stmt, column, SQL_C_TYPE_DATE, &d, sizeof(d), &indicator), "SQLGetData");
      return;
    }
    default: {
      SQLWCHAR piece[1024];
      QString text;
      for (;;) {
        SQLRETURN rc = SQLGetData(stmt, column, SQL_C_WCHAR, piece, sizeof(piece), &indicator);
        if (rc == SQL_NO_DATA) return;
        ok(rc, "SQLGetData");
        if (indicator == SQL_NULL_DATA) return;
        // The indicator gives the bytes that were left before this call. The buffer holds 2048
        // bytes, one unit of it for the terminator, so 3000 characters report 6000, 3954 and 1908
        // bytes and arrive as 1023, 1023 and 954 units.
        const bool more = indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(sizeof(piece));
        const SQLLEN units = more ? static_cast<SQLLEN>(sizeof(piece) / sizeof(SQLWCHAR)) - 1
                                  : indicator / static_cast<SQLLEN>(sizeof(SQLWCHAR));
        text.append(QString::fromUtf16(reinterpret_cast<const char16_t*>(piece), units));
        if (!more) return;
      }
    }
  }
}

}  // namespace

int direct_odbc_lookup(const QString& connection_string, const QString& patient_no) {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  bool connected = false;
  int columns_read = 0;
  try {
    ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), "SQLAllocHandle");
    // The version must be set before a connection handle can be allocated.
    ok(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(SQL_OV_ODBC3)),
                     0),
       "SQLSetEnvAttr");
    ok(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), "SQLAllocHandle");
    ok(SQLDriverConnectW(dbc, nullptr, wide(connection_string), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT),
       "SQLDriverConnectW");
    connected = true;
    // The query now runs in a transaction that stays open until the rollback below.
    ok(SQLSetConnectAttrW(dbc, SQL_ATTR_AUTOCOMMIT,
                          reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(SQL_AUTOCOMMIT_OFF)),
                          SQL_IS_UINTEGER),
       "SQLSetConnectAttrW");
    ok(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), "SQLAllocHandle");
    // The kiosk's own statement, so that both sides make the same round trip.
    const QString statement = sql::kPatientByNumber;
    ok(SQLPrepareW(stmt, wide(statement), static_cast<SQLINTEGER>(statement.size())), "SQLPrepareW");
    // Counted in bytes: 8 for "1001". ODBC keeps the addresses of this variable and of the text
    // and reads them in SQLExecute, so both must live until then.
    SQLLEN length = static_cast<SQLLEN>(patient_no.size() * 2);
    ok(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                        static_cast<SQLULEN>(patient_no.size() > 0 ? patient_no.size() : 1), 0, wide(patient_no),
                        length, &length),
       "SQLBindParameter");
    ok(SQLExecute(stmt), "SQLExecute");
    SQLSMALLINT count = 0;
    ok(SQLNumResultCols(stmt, &count), "SQLNumResultCols");
    SQLSMALLINT types[256] = {};
    for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(count) && i <= 256; ++i) {
      SQLWCHAR name[128];
      SQLSMALLINT name_length = 0;
      SQLULEN size = 0;
      SQLSMALLINT digits = 0;
      SQLSMALLINT nullable = 0;
      ok(SQLDescribeColW(stmt, i, name, 128, &name_length, &types[i - 1], &size, &digits, &nullable),
         "SQLDescribeColW");
      [[maybe_unused]] const QString column_name = QString::fromUtf16(reinterpret_cast<const char16_t*>(name), name_length);
    }
    SQLRETURN rc = SQLFetch(stmt);
    // No matching row is a normal result and leaves the count at 0.
    if (rc != SQL_NO_DATA) {
      ok(rc, "SQLFetch");
      for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(count) && i <= 256; ++i) {
        read_column(stmt, i, types[i - 1]);
        ++columns_read;
      }
    }
  } catch (...) {
    // Statement, connection, environment: children go first. A connection handle exists before it
    // is connected, hence the separate flag.
    if (stmt != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    if (connected) SQLDisconnect(dbc);
    if (dbc != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    if (env != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, env);
    throw;
  }
  SQLFreeStmt(stmt, SQL_CLOSE);
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  // SQLDisconnect refuses while a transaction is open, so it is ended first.
  SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return columns_read;
}

}  // namespace kiosk::bench
