#include "odbc/odbc.h"

#include <QStringList>

#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <utility>
#include <vector>

namespace kiosk {

// QString holds UTF-16, and so do SQLWCHAR buffers on Windows and with unixODBC's default build:
// text crosses the boundary by reinterpretation, never by conversion through a locale.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "SQLWCHAR must be a 16-bit UTF-16 code unit");

namespace {

QString from_sqlwchar(const SQLWCHAR* text, qsizetype length) {
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length);
}

SQLWCHAR* to_sqlwchar(const QString& text) {
  return reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(reinterpret_cast<const char16_t*>(text.utf16())));
}

template <typename T>
SQLPOINTER attribute_value(T value) {
  return reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(value));
}

// A record's message cut after kDiagnosticMessageCharacters, never inside a surrogate pair.
QString bounded_message(QString message) {
  if (message.size() <= kDiagnosticMessageCharacters) return message;
  qsizetype end = kDiagnosticMessageCharacters;
  if (message.at(end - 1).isHighSurrogate()) --end;
  message.truncate(end);
  return message + QLatin1String("...");
}

// The diagnostic records the driver manager holds for the handle after a failed call, bounded. A call
// that failed without leaving a record (no handle yet, an invalid handle) still yields one, so a
// log line always shows a SQLSTATE.
OdbcDiagnostic read_diagnostic(SQLSMALLINT handle_type, SQLHANDLE handle, const char* call) {
  OdbcDiagnostic diagnostic;
  if (handle != SQL_NULL_HANDLE) {
    for (SQLSMALLINT record = 1; record <= kMostDiagnosticRecords; ++record) {
      SQLWCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
      SQLINTEGER native = 0;
      // A vector, not a basic_string: char_traits of a 16-bit integer type is not portable.
      std::vector<SQLWCHAR> message(SQL_MAX_MESSAGE_LENGTH, SQLWCHAR{0});
      SQLSMALLINT length = 0;
      SQLRETURN rc = SQLGetDiagRecW(handle_type, handle, record, state, &native, message.data(),
                                    static_cast<SQLSMALLINT>(message.size()), &length);
      if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(message.size())) {
        message.assign(static_cast<std::size_t>(length) + 1, SQLWCHAR{0});
        rc = SQLGetDiagRecW(handle_type, handle, record, state, &native, message.data(),
                            static_cast<SQLSMALLINT>(message.size()), &length);
      }
      if (!SQL_SUCCEEDED(rc)) break;
      const qsizetype kept = std::min<qsizetype>(length, static_cast<qsizetype>(message.size()) - 1);
      diagnostic.records.push_back({from_sqlwchar(state, SQL_SQLSTATE_SIZE), static_cast<int>(native),
                                    bounded_message(from_sqlwchar(message.data(), kept))});
    }
  }
  if (diagnostic.records.empty()) {
    diagnostic.records.push_back({QStringLiteral("HY000"), 0, QStringLiteral("%1 failed").arg(QLatin1String(call))});
  }
  return diagnostic;
}

void check(SQLRETURN rc, SQLSMALLINT handle_type, SQLHANDLE handle, const char* call) {
  if (!SQL_SUCCEEDED(rc)) throw OdbcError(read_diagnostic(handle_type, handle, call));
}

// Owns one ODBC handle; freeing a statement handle also closes its cursor.
class HandleOwner {
 public:
  HandleOwner(SQLSMALLINT type, SQLHANDLE handle) : type_(type), handle_(handle) {}
  ~HandleOwner() {
    if (handle_ != SQL_NULL_HANDLE) SQLFreeHandle(type_, handle_);
  }
  HandleOwner(HandleOwner&& other) noexcept : type_(other.type_), handle_(std::exchange(other.handle_, nullptr)) {}
  HandleOwner(const HandleOwner&) = delete;
  HandleOwner& operator=(const HandleOwner&) = delete;
  HandleOwner& operator=(HandleOwner&&) = delete;
  SQLHANDLE get() const { return handle_; }

 private:
  SQLSMALLINT type_;
  SQLHANDLE handle_;
};

HandleOwner allocate(SQLSMALLINT type, SQLHANDLE parent, SQLSMALLINT parent_type) {
  SQLHANDLE handle = SQL_NULL_HANDLE;
  SQLRETURN rc = SQLAllocHandle(type, parent, &handle);
  if (!SQL_SUCCEEDED(rc)) {
    if (handle != SQL_NULL_HANDLE) SQLFreeHandle(type, handle);
    throw OdbcError(read_diagnostic(parent_type, parent, "SQLAllocHandle"));
  }
  return HandleOwner(type, handle);
}

bool is_integer_type(SQLSMALLINT type) {
  switch (type) {
    case SQL_BIT:
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
      return true;
    default:
      return false;
  }
}

bool is_decimal_type(SQLSMALLINT type) {
  switch (type) {
    case SQL_DECIMAL:
    case SQL_NUMERIC:
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
      return true;
    default:
      return false;
  }
}

// SQL Server's drivers write decimals below one without their leading zero (".50"); the kiosk
// prints numbers, so give them the usual form.
QString normalised_decimal(QString text) {
  if (text.startsWith(QLatin1Char('.'))) text.prepend(QLatin1Char('0'));
  if (text.startsWith(QLatin1String("-."))) text.insert(1, QLatin1Char('0'));
  return text;
}

}  // namespace

// --- Diagnostics ---------------------------------------------------------------------------

QString OdbcDiagnostic::text() const {
  QStringList parts;
  for (const OdbcDiagnosticRecord& record : records) {
    parts << QLatin1Char('[') + record.sqlstate + QLatin1String("] ") + record.message;
  }
  return parts.join(QLatin1String("; "));
}

QString OdbcDiagnostic::sqlstate() const { return records.empty() ? QString() : records.front().sqlstate; }

OdbcError::OdbcError(OdbcDiagnostic diagnostic)
    : std::runtime_error(diagnostic.text().toStdString()), diagnostic_(std::move(diagnostic)) {}

// --- Environment and connection -----------------------------------------------------------

namespace {

// The process's one environment, made on first use and freed when the process ends (after every
// connection). Sharing it costs nothing per operation and is what the driver manager's pool
// needs: on Windows pooling must be switched on before the first environment is allocated, and
// connections return to the pool of their environment. On Linux unixODBC pools when odbcinst.ini
// says Pooling = Yes (with the driver's CPTimeout).
SQLHENV shared_environment() {
  static const HandleOwner environment = [] {
#ifdef _WIN32
    // One pool per driver; a failure here only leaves pooling off.
    SQLSetEnvAttr(SQL_NULL_HANDLE, SQL_ATTR_CONNECTION_POOLING, attribute_value(SQL_CP_ONE_PER_DRIVER),
                  SQL_IS_UINTEGER);
#endif
    HandleOwner owner = allocate(SQL_HANDLE_ENV, SQL_NULL_HANDLE, SQL_HANDLE_ENV);
    check(SQLSetEnvAttr(owner.get(), SQL_ATTR_ODBC_VERSION, attribute_value(SQL_OV_ODBC3), 0), SQL_HANDLE_ENV,
          owner.get(), "SQLSetEnvAttr");
#ifdef _WIN32
    // A pooled connection is handed out only for the very same connection string.
    SQLSetEnvAttr(owner.get(), SQL_ATTR_CP_MATCH, attribute_value(SQL_CP_STRICT_MATCH), SQL_IS_UINTEGER);
#endif
    return owner;
  }();
  return environment.get();
}

}  // namespace

struct OdbcConnection::Handles {
  HandleOwner connection;
  bool connected = false;
  // A writing unit of work is open, or a failed call may have left a transaction open.
  bool rollback_on_release = false;
  bool each_statement = false;  // autocommit on: a failed call leaves no transaction open
  int query_timeout_s = 0;

  ~Handles() {
    if (!connected) return;
    // With pooling the disconnect below keeps the session open for the next user, so nothing
    // uncommitted may stay on it: the driver manager does not reset it (unixODBC never does).
    if (rollback_on_release) SQLEndTran(SQL_HANDLE_DBC, connection.get(), SQL_ROLLBACK);
    // A driver may refuse to disconnect while a transaction is open (25000); uncommitted work is
    // then rolled back explicitly and the disconnect tried again.
    if (!SQL_SUCCEEDED(SQLDisconnect(connection.get()))) {
      SQLEndTran(SQL_HANDLE_DBC, connection.get(), SQL_ROLLBACK);
      SQLDisconnect(connection.get());
    }
  }
};

OdbcConnection::OdbcConnection(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}

OdbcConnection::~OdbcConnection() = default;

std::unique_ptr<OdbcConnection> OdbcConnection::connect(const QString& connection_string,
                                                        const OdbcTimeLimits& limits, OdbcCommit commit) {
  SQLHENV environment = shared_environment();
  auto handles = std::unique_ptr<Handles>(new Handles{allocate(SQL_HANDLE_DBC, environment, SQL_HANDLE_ENV)});
  SQLHDBC dbc = handles->connection.get();
  handles->query_timeout_s = std::max(limits.query_timeout_s, 0);
  // Set before connecting: the driver manager hands it to the driver it loads for the string.
  if (limits.login_timeout_s > 0) {
    check(SQLSetConnectAttrW(dbc, SQL_ATTR_LOGIN_TIMEOUT, attribute_value(limits.login_timeout_s), SQL_IS_UINTEGER),
          SQL_HANDLE_DBC, dbc, "SQLSetConnectAttrW");
  }

  check(SQLDriverConnectW(dbc, nullptr, to_sqlwchar(connection_string), SQL_NTS, nullptr, 0, nullptr,
                          SQL_DRIVER_NOPROMPT),
        SQL_HANDLE_DBC, dbc, "SQLDriverConnectW");
  handles->connected = true;
  if (commit == OdbcCommit::explicit_commit) {
    check(SQLSetConnectAttrW(dbc, SQL_ATTR_AUTOCOMMIT, attribute_value(SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER),
          SQL_HANDLE_DBC, dbc, "SQLSetConnectAttrW");
  } else {
    // Nothing a statement does stays open after it: there is nothing to roll back on release.
    handles->each_statement = true;
  }
  // Requests other than statements (a commit, a roll-back) get the same limit as a statement.
  if (handles->query_timeout_s > 0) {
    check(SQLSetConnectAttrW(dbc, SQL_ATTR_CONNECTION_TIMEOUT, attribute_value(handles->query_timeout_s),
                             SQL_IS_UINTEGER),
          SQL_HANDLE_DBC, dbc, "SQLSetConnectAttrW");
  }
  return std::unique_ptr<OdbcConnection>(new OdbcConnection(std::move(handles)));
}

void OdbcConnection::begin_transaction() { handles_->rollback_on_release = true; }

bool OdbcConnection::dead() const {
  SQLUINTEGER state = SQL_CD_TRUE;
  const SQLRETURN rc =
      SQLGetConnectAttrW(handles_->connection.get(), SQL_ATTR_CONNECTION_DEAD, &state, SQL_IS_UINTEGER, nullptr);
  return !SQL_SUCCEEDED(rc) || state == SQL_CD_TRUE;
}

void OdbcConnection::commit() {
  // A failed commit leaves the transaction open: rolled back on release.
  handles_->rollback_on_release = true;
  check(SQLEndTran(SQL_HANDLE_DBC, handles_->connection.get(), SQL_COMMIT), SQL_HANDLE_DBC,
        handles_->connection.get(), "SQLEndTran");
  handles_->rollback_on_release = false;
}

// --- Statement -----------------------------------------------------------------------------

namespace {

// The storage one bound parameter points at; it must stay put until the statement runs again.
struct ParameterBuffer {
  QString text;
  std::int64_t number = 0;
  SQL_TIMESTAMP_STRUCT timestamp{};
  SQL_DATE_STRUCT date{};
  SQLLEN indicator = 0;
};

// SQL Server takes nvarchar parameters up to 4000 characters; longer text must go as a long type.
constexpr qsizetype kMaxShortText = 4000;

}  // namespace

struct OdbcStatement::Handle {
  Handle(HandleOwner owner, bool* rollback_on_release)
      : statement(std::move(owner)), rollback_on_release(rollback_on_release) {}
  ~Handle() { SQLFreeStmt(statement.get(), SQL_CLOSE); }

  HandleOwner statement;
  std::vector<ParameterBuffer> parameters;
  // The connection's (which outlives the statement); null when it commits each statement.
  bool* rollback_on_release;
};

std::unique_ptr<OdbcStatement> OdbcConnection::statement() {
  HandleOwner owner = allocate(SQL_HANDLE_STMT, handles_->connection.get(), SQL_HANDLE_DBC);
  if (handles_->query_timeout_s > 0) {
    // A statement attribute in ODBC 3: each statement carries its own.
    check(SQLSetStmtAttrW(owner.get(), SQL_ATTR_QUERY_TIMEOUT, attribute_value(handles_->query_timeout_s),
                          SQL_IS_UINTEGER),
          SQL_HANDLE_STMT, owner.get(), "SQLSetStmtAttrW");
  }
  return std::unique_ptr<OdbcStatement>(
      new OdbcStatement(std::make_unique<OdbcStatement::Handle>(
          std::move(owner), handles_->each_statement ? nullptr : &handles_->rollback_on_release)));
}

OdbcStatement::OdbcStatement(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}

OdbcStatement::~OdbcStatement() = default;

void OdbcStatement::close_cursor() {
  SQLFreeStmt(handle_->statement.get(), SQL_CLOSE);
  columns_.clear();
}

namespace {

void bind_parameter(SQLHSTMT stmt, SQLUSMALLINT number, const DbValue& value, ParameterBuffer& buffer) {
  SQLSMALLINT c_type = SQL_C_WCHAR;
  SQLSMALLINT sql_type = SQL_WVARCHAR;
  SQLULEN column_size = 1;
  SQLSMALLINT digits = 0;
  SQLPOINTER data = nullptr;
  SQLLEN buffer_length = 0;

  const auto bind_text = [&](const QString& text) {
    buffer.text = text;
    sql_type = buffer.text.size() > kMaxShortText ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
    // A zero column size is rejected as an invalid precision, even for the empty text.
    column_size = static_cast<SQLULEN>(std::max<qsizetype>(buffer.text.size(), 1));
    data = to_sqlwchar(buffer.text);
    buffer_length = static_cast<SQLLEN>(buffer.text.size() * 2);
    buffer.indicator = buffer_length;
  };

  if (std::holds_alternative<DbMissing>(value)) {
    buffer.indicator = SQL_NULL_DATA;
  } else if (const auto* text = std::get_if<QString>(&value)) {
    bind_text(*text);
  } else if (const auto* decimal = std::get_if<DbDecimal>(&value)) {
    // The server converts the exact decimal text into whatever numeric column it is compared with.
    bind_text(decimal->text);
  } else if (const auto* number_value = std::get_if<std::int64_t>(&value)) {
    buffer.number = *number_value;
    c_type = SQL_C_SBIGINT;
    sql_type = SQL_BIGINT;
    column_size = 19;
    data = &buffer.number;
    buffer.indicator = sizeof(buffer.number);
  } else if (const auto* t = std::get_if<DbDateTime>(&value)) {
    buffer.timestamp.year = static_cast<SQLSMALLINT>(t->year);
    buffer.timestamp.month = static_cast<SQLUSMALLINT>(t->month);
    buffer.timestamp.day = static_cast<SQLUSMALLINT>(t->day);
    buffer.timestamp.hour = static_cast<SQLUSMALLINT>(t->hour);
    buffer.timestamp.minute = static_cast<SQLUSMALLINT>(t->minute);
    buffer.timestamp.second = static_cast<SQLUSMALLINT>(t->second);
    // Seven fractional digits are the most SQL Server keeps; finer digits would be a
    // "datetime field overflow" rather than a rounding.
    buffer.timestamp.fraction = static_cast<SQLUINTEGER>(t->fraction_ns / 100 * 100);
    c_type = SQL_C_TYPE_TIMESTAMP;
    sql_type = SQL_TYPE_TIMESTAMP;
    column_size = 27;
    digits = 7;
    data = &buffer.timestamp;
    buffer.indicator = sizeof(buffer.timestamp);
  } else if (const auto* d = std::get_if<DbDate>(&value)) {
    buffer.date.year = static_cast<SQLSMALLINT>(d->year);
    buffer.date.month = static_cast<SQLUSMALLINT>(d->month);
    buffer.date.day = static_cast<SQLUSMALLINT>(d->day);
    c_type = SQL_C_TYPE_DATE;
    sql_type = SQL_TYPE_DATE;
    column_size = 10;
    data = &buffer.date;
    buffer.indicator = sizeof(buffer.date);
  }
  check(SQLBindParameter(stmt, number, SQL_PARAM_INPUT, c_type, sql_type, column_size, digits, data, buffer_length,
                         &buffer.indicator),
        SQL_HANDLE_STMT, stmt, "SQLBindParameter");
}

std::vector<OdbcColumn> describe_columns(SQLHSTMT stmt) {
  SQLSMALLINT count = 0;
  check(SQLNumResultCols(stmt, &count), SQL_HANDLE_STMT, stmt, "SQLNumResultCols");
  std::vector<OdbcColumn> columns;
  columns.reserve(static_cast<std::size_t>(count));
  for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(count); ++i) {
    std::vector<SQLWCHAR> name(128, SQLWCHAR{0});
    SQLSMALLINT name_length = 0;
    SQLSMALLINT type = 0;
    SQLULEN size = 0;
    SQLSMALLINT digits = 0;
    SQLSMALLINT nullable = 0;
    const auto describe = [&] {
      check(SQLDescribeColW(stmt, i, name.data(), static_cast<SQLSMALLINT>(name.size()), &name_length, &type, &size,
                            &digits, &nullable),
            SQL_HANDLE_STMT, stmt, "SQLDescribeColW");
    };
    describe();
    if (name_length >= static_cast<SQLSMALLINT>(name.size())) {
      name.assign(static_cast<std::size_t>(name_length) + 1, SQLWCHAR{0});
      describe();
    }
    columns.push_back({from_sqlwchar(name.data(), name_length), type});
  }
  return columns;
}

// Text of any length, read in pieces. A piece that did not fit ends with a terminator; a driver
// may also stop a piece short of a split surrogate pair, so how much a piece really held is
// learnt from the next call's count of what remains (or, when the driver cannot count, from the
// terminator's position).
DbValue get_text(SQLHSTMT stmt, SQLUSMALLINT column) {
  SQLWCHAR piece[1024];
  constexpr SQLLEN kPieceBytes = sizeof(piece);
  constexpr qsizetype kPieceUnits = static_cast<qsizetype>(std::size(piece)) - 1;
  QString text;
  qsizetype provisional_units = 0;  // taken from the last truncated piece, to be confirmed
  SQLLEN remaining_before = SQL_NO_TOTAL;
  for (;;) {
    SQLLEN indicator = 0;
    SQLRETURN rc = SQLGetData(stmt, column, SQL_C_WCHAR, piece, kPieceBytes, &indicator);
    if (rc == SQL_NO_DATA) break;
    check(rc, SQL_HANDLE_STMT, stmt, "SQLGetData");
    if (indicator == SQL_NULL_DATA) return DbMissing{};
    if (remaining_before != SQL_NO_TOTAL && indicator != SQL_NO_TOTAL) {
      const qsizetype held = static_cast<qsizetype>((remaining_before - indicator) / 2);
      if (held >= 0 && held < provisional_units) text.chop(provisional_units - held);
    }
    const bool truncated = indicator == SQL_NO_TOTAL || indicator >= kPieceBytes;
    if (!truncated) {
      text.append(from_sqlwchar(piece, static_cast<qsizetype>(indicator / 2)));
      break;
    }
    qsizetype units = kPieceUnits;
    if (indicator == SQL_NO_TOTAL) units = std::find(piece, piece + kPieceUnits, SQLWCHAR{0}) - piece;
    text.append(from_sqlwchar(piece, units));
    provisional_units = units;
    remaining_before = indicator;
  }
  return text;
}

template <typename T>
bool get_fixed(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT c_type, T& out) {
  SQLLEN indicator = 0;
  check(SQLGetData(stmt, column, c_type, &out, sizeof(out), &indicator), SQL_HANDLE_STMT, stmt, "SQLGetData");
  return indicator != SQL_NULL_DATA;
}

DbValue get_value(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT type) {
  if (is_integer_type(type)) {
    std::int64_t number = 0;
    if (!get_fixed(stmt, column, SQL_C_SBIGINT, number)) return DbMissing{};
    return number;
  }
  if (is_decimal_type(type)) {
    DbValue text = get_text(stmt, column);
    if (const auto* digits = std::get_if<QString>(&text)) return DbDecimal{normalised_decimal(*digits)};
    return text;
  }
  if (type == SQL_TYPE_TIMESTAMP || type == SQL_TIMESTAMP) {
    SQL_TIMESTAMP_STRUCT t{};
    if (!get_fixed(stmt, column, SQL_C_TYPE_TIMESTAMP, t)) return DbMissing{};
    return DbDateTime{t.year, t.month, t.day, t.hour, t.minute, t.second, static_cast<std::uint32_t>(t.fraction)};
  }
  if (type == SQL_TYPE_DATE || type == SQL_DATE) {
    SQL_DATE_STRUCT d{};
    if (!get_fixed(stmt, column, SQL_C_TYPE_DATE, d)) return DbMissing{};
    return DbDate{d.year, d.month, d.day};
  }
  // Text, and every kind the kiosk has no value type for (identifiers, times, binary), as the
  // driver renders it in text.
  return get_text(stmt, column);
}

}  // namespace

void OdbcStatement::execute(const QString& sql, const std::vector<DbValue>& parameters) {
  SQLHSTMT stmt = handle_->statement.get();
  close_cursor();
  SQLFreeStmt(stmt, SQL_RESET_PARAMS);
  check(SQLPrepareW(stmt, to_sqlwchar(sql), static_cast<SQLINTEGER>(sql.size())), SQL_HANDLE_STMT, stmt,
        "SQLPrepareW");
  // Sized once: the driver keeps pointers into these buffers until the statement runs.
  handle_->parameters.assign(parameters.size(), ParameterBuffer{});
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    bind_parameter(stmt, static_cast<SQLUSMALLINT>(i + 1), parameters[i], handle_->parameters[i]);
  }
  SQLRETURN rc = SQLExecute(stmt);
  // A statement that failed half-way may have left a transaction (and its locks) open.
  if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA && handle_->rollback_on_release) *handle_->rollback_on_release = true;
  // An UPDATE or DELETE that touched no row answers SQL_NO_DATA: not an error.
  if (rc != SQL_NO_DATA) check(rc, SQL_HANDLE_STMT, stmt, "SQLExecute");
  columns_ = describe_columns(stmt);
}

std::vector<OdbcColumn> OdbcStatement::columns() const { return columns_; }

std::optional<std::vector<DbValue>> OdbcStatement::fetch() {
  SQLHSTMT stmt = handle_->statement.get();
  SQLRETURN rc = SQLFetch(stmt);
  if (rc == SQL_NO_DATA) return std::nullopt;
  check(rc, SQL_HANDLE_STMT, stmt, "SQLFetch");
  std::vector<DbValue> row;
  row.reserve(columns_.size());
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    row.push_back(get_value(stmt, static_cast<SQLUSMALLINT>(i + 1), static_cast<SQLSMALLINT>(columns_[i].sql_type)));
  }
  return row;
}

}  // namespace kiosk
