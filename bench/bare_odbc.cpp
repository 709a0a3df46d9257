/*
 * Runs SQL over one ODBC connection that the constructor opens and the destructor closes. Each run
 * reuses the same statement handle: it clears what the last run left, prepares, binds, executes
 * and fetches one row. The bound values live in Handles, beside the statement that points into
 * them.
 */
#include "bare_odbc.h"

#include <sql.h>
#include <sqlext.h>

#include <stdexcept>

namespace kiosk::bench {

struct BareConnection::Handles {
  SQLHENV env = SQL_NULL_HANDLE;
  SQLHDBC dbc = SQL_NULL_HANDLE;
  SQLHSTMT stmt = SQL_NULL_HANDLE;
  // Bound parameters must stay put until the statement has run.
  std::vector<std::int64_t> numbers;
  std::vector<QByteArray> texts;
  std::vector<SQLLEN> lengths;
};

BareConnection::BareConnection(const QString& connection_string) : handles_(std::make_unique<Handles>()) {
  Handles& h = *handles_;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h.env);
  // The driver manager needs the version set before it will allocate a connection handle.
  SQLSetEnvAttr(h.env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, h.env, &h.dbc);
  const QByteArray text = connection_string.toUtf8();
  if (!SQL_SUCCEEDED(SQLDriverConnect(h.dbc, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.data())),
                                      SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT))) {
    // A throwing constructor never reaches the destructor, so both handles are freed here.
    SQLFreeHandle(SQL_HANDLE_DBC, h.dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, h.env);
    throw std::runtime_error("the floor's connection failed");
  }
  SQLAllocHandle(SQL_HANDLE_STMT, h.dbc, &h.stmt);
}

BareConnection::~BareConnection() {
  Handles& h = *handles_;
  // Children go before parents: statement, connection, environment.
  SQLFreeHandle(SQL_HANDLE_STMT, h.stmt);
  SQLDisconnect(h.dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, h.dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, h.env);
}

bool BareConnection::run(const QString& sql, const std::vector<std::int64_t>& numbers,
                         const std::vector<QByteArray>& texts) {
  Handles& h = *handles_;
  // The last run's fetch may have left its cursor open, which would make the prepare fail.
  SQLFreeStmt(h.stmt, SQL_CLOSE);
  SQLFreeStmt(h.stmt, SQL_RESET_PARAMS);
  const QByteArray text = sql.toUtf8();
  if (!SQL_SUCCEEDED(SQLPrepare(h.stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.data())), SQL_NTS))) {
    return false;
  }
  h.numbers = numbers;
  h.texts = texts;
  // Sized in full before binding, as growing it later would move the bound addresses.
  h.lengths.assign(h.numbers.size() + h.texts.size(), 0);
  SQLUSMALLINT at = 1;
  for (std::size_t i = 0; i < h.numbers.size(); ++i, ++at) {
    h.lengths[at - 1] = sizeof(std::int64_t);
    SQLBindParameter(h.stmt, at, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 19, 0, &h.numbers[i], 0,
                     &h.lengths[at - 1]);
  }
  // Markers carry on after the numbers: with {1000} and {"floor"}, the text is marker 2 and
  // lengths[1] is 5.
  for (std::size_t i = 0; i < h.texts.size(); ++i, ++at) {
    h.lengths[at - 1] = h.texts[i].size();
    SQLBindParameter(h.stmt, at, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, static_cast<SQLULEN>(h.texts[i].size()), 0,
                     h.texts[i].data(), h.texts[i].size(), &h.lengths[at - 1]);
  }
  const SQLRETURN rc = SQLExecute(h.stmt);
  // An UPDATE that matches no row gives SQL_NO_DATA, which counts as success.
  if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) return false;
  SQLFetch(h.stmt);
  return true;
}

}  // namespace kiosk::bench
