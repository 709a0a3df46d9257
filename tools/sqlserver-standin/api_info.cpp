// Exported ODBC functions: what the driver and server are (SQLGetInfo) and the data types they
// offer (SQLGetTypeInfo), answered as SQL Server's driver answers what applications ask.
#include "entry_guard.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <variant>

using namespace kiosk::standin;

namespace {

// Answers an application's questions about the driver, the server and the data types on offer. For
// SQLGetInfo, info_of() maps an information type to an Info, and get_info() writes it out in the
// size its variant alternative dictates. For SQLGetTypeInfo, type_info() builds an ordinary
// ResultSet from a fixed table and places it on the statement, to be fetched like the rows of a
// query. Nearly all answers are constants; only the server and database names come from the
// connection.
struct Info {
  // Text, a 16-bit or a 32-bit number, as each information type is defined.
  std::variant<std::string, SQLUSMALLINT, SQLUINTEGER> value;
};

std::optional<Info> info_of(const Connection& connection, SQLUSMALLINT type) {
  using U16 = SQLUSMALLINT;
  using U32 = SQLUINTEGER;
  // The alternative chosen for each case decides how many bytes get_info() writes into the
  // caller's variable. A U32 given for a 16-bit information type would overwrite two bytes beyond
  // it, and a U16 given for a 32-bit one would leave half of it unset.
  switch (type) {
    case SQL_DRIVER_NAME: return Info{std::string("libsqlserver_standin.so")};
    case SQL_DRIVER_VER: return Info{std::string("01.00.0000")};
    case SQL_DRIVER_ODBC_VER: return Info{std::string("03.80")};
    case SQL_DBMS_NAME: return Info{std::string("Microsoft SQL Server")};
    case SQL_DBMS_VER: return Info{std::string("16.00.1000")};
    case SQL_SERVER_NAME: return Info{connection.server_name()};
    case SQL_DATA_SOURCE_NAME: return Info{std::string()};
    case SQL_DATABASE_NAME: return Info{connection.database_name()};
    case SQL_USER_NAME: return Info{std::string("dbo")};
    case SQL_IDENTIFIER_QUOTE_CHAR: return Info{std::string("\"")};
    case SQL_CATALOG_NAME_SEPARATOR: return Info{std::string(".")};
    case SQL_CATALOG_TERM: return Info{std::string("database")};
    case SQL_SCHEMA_TERM: return Info{std::string("owner")};
    case SQL_TABLE_TERM: return Info{std::string("table")};
    case SQL_PROCEDURE_TERM: return Info{std::string("stored procedure")};
    case SQL_SEARCH_PATTERN_ESCAPE: return Info{std::string("\\")};
    case SQL_SPECIAL_CHARACTERS: return Info{std::string("$#@")};
    case SQL_KEYWORDS: return Info{std::string()};
    case SQL_COLLATION_SEQ: return Info{std::string("SQL_Latin1_General_CP1_CI_AS")};
    // Yes/no answers are the strings Y and N in ODBC, not numbers, so they take the text path of
    // get_info() and come out wide or narrow like other text.
    case SQL_DATA_SOURCE_READ_ONLY:
    case SQL_NEED_LONG_DATA_LEN:
    case SQL_ORDER_BY_COLUMNS_IN_SELECT:
    case SQL_ROW_UPDATES:
    case SQL_MAX_ROW_SIZE_INCLUDES_LONG: return Info{std::string("N")};
    case SQL_ACCESSIBLE_TABLES:
    case SQL_ACCESSIBLE_PROCEDURES:
    case SQL_MULT_RESULT_SETS:
    case SQL_MULTIPLE_ACTIVE_TXN:
    case SQL_PROCEDURES:
    case SQL_EXPRESSIONS_IN_ORDERBY:
    case SQL_COLUMN_ALIAS:
    case SQL_LIKE_ESCAPE_CLAUSE:
    case SQL_OUTER_JOINS:
    case SQL_INTEGRITY:
    case SQL_DESCRIBE_PARAMETER: return Info{std::string("Y")};
    // For these limits 0 means that there is none or that it is not known, so an application must
    // not read it as "no columns allowed".
    case SQL_MAX_DRIVER_CONNECTIONS:
    case SQL_MAX_CONCURRENT_ACTIVITIES:
    case SQL_ACTIVE_ENVIRONMENTS:
    case SQL_MAX_COLUMNS_IN_GROUP_BY:
    case SQL_MAX_COLUMNS_IN_INDEX:
    case SQL_MAX_COLUMNS_IN_ORDER_BY:
    case SQL_MAX_COLUMNS_IN_SELECT:
    case SQL_MAX_COLUMNS_IN_TABLE:
    case SQL_MAX_TABLES_IN_SELECT: return Info{U16{0}};
    // Tells applications that a commit or rollback leaves open cursors and prepared statements
    // usable, so they need not prepare or execute again afterwards.
    case SQL_CURSOR_COMMIT_BEHAVIOR:
    case SQL_CURSOR_ROLLBACK_BEHAVIOR: return Info{U16{SQL_CB_PRESERVE}};
    case SQL_TXN_CAPABLE: return Info{U16{SQL_TC_ALL}};
    case SQL_IDENTIFIER_CASE:
    case SQL_QUOTED_IDENTIFIER_CASE: return Info{U16{SQL_IC_MIXED}};
    case SQL_NULL_COLLATION: return Info{U16{SQL_NC_LOW}};
    case SQL_CONCAT_NULL_BEHAVIOR: return Info{U16{SQL_CB_NULL}};
    case SQL_CORRELATION_NAME: return Info{U16{SQL_CN_ANY}};
    case SQL_NON_NULLABLE_COLUMNS: return Info{U16{SQL_NNC_NON_NULL}};
    case SQL_GROUP_BY: return Info{U16{SQL_GB_GROUP_BY_CONTAINS_SELECT}};
    case SQL_FILE_USAGE: return Info{U16{SQL_FILE_NOT_SUPPORTED}};
    case SQL_CATALOG_LOCATION: return Info{U16{SQL_CL_START}};
    case SQL_ODBC_API_CONFORMANCE: return Info{U16{SQL_OAC_LEVEL2}};
    case SQL_ODBC_SQL_CONFORMANCE: return Info{U16{SQL_OSC_CORE}};
    case SQL_MAX_COLUMN_NAME_LEN:
    case SQL_MAX_CATALOG_NAME_LEN:
    case SQL_MAX_SCHEMA_NAME_LEN:
    case SQL_MAX_TABLE_NAME_LEN:
    case SQL_MAX_CURSOR_NAME_LEN:
    case SQL_MAX_IDENTIFIER_LEN:
    case SQL_MAX_USER_NAME_LEN: return Info{U16{128}};
    case SQL_MAX_PROCEDURE_NAME_LEN: return Info{U16{134}};
    // A mask that lets applications call SQLGetData for any column, in any order and for bound
    // columns too; without these bits a cautious application reads only unbound columns from left
    // to right.
    case SQL_GETDATA_EXTENSIONS: return Info{U32{SQL_GD_ANY_COLUMN | SQL_GD_ANY_ORDER | SQL_GD_BOUND}};
    case SQL_DEFAULT_TXN_ISOLATION: return Info{U32{SQL_TXN_READ_COMMITTED}};
    case SQL_TXN_ISOLATION_OPTION:
      return Info{U32{SQL_TXN_READ_UNCOMMITTED | SQL_TXN_READ_COMMITTED | SQL_TXN_REPEATABLE_READ | SQL_TXN_SERIALIZABLE}};
    // Forward-only is the one cursor kind announced, in line with the zero masks for dynamic,
    // keyset and static cursors further down.
    case SQL_SCROLL_OPTIONS: return Info{U32{SQL_SO_FORWARD_ONLY}};
    case SQL_ODBC_INTERFACE_CONFORMANCE: return Info{U32{SQL_OIC_CORE}};
    case SQL_SQL_CONFORMANCE: return Info{U32{SQL_SC_SQL92_ENTRY}};
    case SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1: return Info{U32{SQL_CA1_NEXT}};
    case SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES2: return Info{U32{SQL_CA2_READ_ONLY_CONCURRENCY}};
    case SQL_PARAM_ARRAY_ROW_COUNTS: return Info{U32{SQL_PARC_NO_BATCH}};
    case SQL_PARAM_ARRAY_SELECTS: return Info{U32{SQL_PAS_NO_SELECT}};
    case SQL_ASYNC_MODE: return Info{U32{SQL_AM_NONE}};
    // Zero has two readings in this group: for a mask it says that no listed feature is announced,
    // and for a maximum such as SQL_MAX_STATEMENT_LEN that there is no limit or it is unknown.
    case SQL_DYNAMIC_CURSOR_ATTRIBUTES1:
    case SQL_DYNAMIC_CURSOR_ATTRIBUTES2:
    case SQL_KEYSET_CURSOR_ATTRIBUTES1:
    case SQL_KEYSET_CURSOR_ATTRIBUTES2:
    case SQL_STATIC_CURSOR_ATTRIBUTES1:
    case SQL_STATIC_CURSOR_ATTRIBUTES2:
    case SQL_POS_OPERATIONS:
    case SQL_STATIC_SENSITIVITY:
    case SQL_LOCK_TYPES:
    case SQL_BOOKMARK_PERSISTENCE:
    case SQL_BATCH_SUPPORT:
    case SQL_BATCH_ROW_COUNT:
    case SQL_MAX_ASYNC_CONCURRENT_STATEMENTS:
    case SQL_MAX_STATEMENT_LEN:
    case SQL_MAX_ROW_SIZE:
    case SQL_MAX_CHAR_LITERAL_LEN:
    case SQL_MAX_BINARY_LITERAL_LEN:
    case SQL_MAX_INDEX_SIZE:
    case SQL_STRING_FUNCTIONS:
    case SQL_NUMERIC_FUNCTIONS:
    case SQL_TIMEDATE_FUNCTIONS:
    case SQL_SYSTEM_FUNCTIONS:
    case SQL_CONVERT_FUNCTIONS:
    case SQL_TIMEDATE_ADD_INTERVALS:
    case SQL_TIMEDATE_DIFF_INTERVALS:
    case SQL_DATETIME_LITERALS:
    case SQL_AGGREGATE_FUNCTIONS:
    case SQL_CATALOG_USAGE:
    case SQL_SCHEMA_USAGE:
    case SQL_SUBQUERIES:
    case SQL_UNION:
    case SQL_ALTER_TABLE:
    case SQL_OJ_CAPABILITIES:
    case SQL_INFO_SCHEMA_VIEWS:
    case SQL_ASYNC_DBC_FUNCTIONS:
    case SQL_ASYNC_NOTIFICATION: return Info{U32{0}};
    // An empty result is different from an answer of 0 or an empty string: get_info() turns it
    // into an error.
    default: return std::nullopt;
  }
}

template <typename Text>
SQLRETURN get_info(SQLHDBC handle, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT buffer_bytes,
                   SQLSMALLINT* length) {
  return guarded<Connection>(handle, HandleTag::connection, [&](Connection& connection) -> SQLRETURN {
    std::optional<Info> info = info_of(connection, type);
    if (!info) {
      // With the variable set, even to an empty value, the number of an unanswered information
      // type goes to standard error, which shows what an application asked for and which case to
      // add above.
      if (std::getenv("SQLSERVER_STANDIN_TRACE") != nullptr) std::fprintf(stderr, "standin: SQLGetInfo(%u)\n", type);
      throw DriverError("HY096", 0, "Information type out of range");
    }
    // get_if gives null when the variant holds another alternative, so the three kinds are tried
    // in turn, and text is the only one that looks at buffer_bytes.
    if (const auto* text = std::get_if<std::string>(&info->value)) {
      SQLLEN full = 0;
      bool fitted = Text::out_bytes(*text, value, buffer_bytes, &full);
      // The length is stored even when the text did not fit, so that the caller can learn the size
      // and ask again.
      if (length != nullptr) *length = static_cast<SQLSMALLINT>(full);
      return truncation_result(connection, fitted);
    }
    if (const auto* small = std::get_if<SQLUSMALLINT>(&info->value)) {
      // A null value pointer is allowed for numbers: the caller then gets only the length.
      if (value != nullptr) *static_cast<SQLUSMALLINT*>(value) = *small;
      if (length != nullptr) *length = sizeof(SQLUSMALLINT);
      return SQL_SUCCESS;
    }
    // The only alternative left is the 32-bit number, so std::get cannot throw here.
    if (value != nullptr) *static_cast<SQLUINTEGER*>(value) = std::get<SQLUINTEGER>(info->value);
    if (length != nullptr) *length = sizeof(SQLUINTEGER);
    return SQL_SUCCESS;
  });
}

// Builds the result set of SQLGetTypeInfo: 19 columns in the order ODBC fixes, and one row for
// each type that matches wanted. A type that is not in the table gives a result with all its
// columns and no rows, not an error.
ResultSet type_info(SQLSMALLINT wanted) {
  ResultSet result;
  const char* names[] = {"TYPE_NAME",         "DATA_TYPE",     "COLUMN_SIZE",    "LITERAL_PREFIX",
                         "LITERAL_SUFFIX",    "CREATE_PARAMS", "NULLABLE",       "CASE_SENSITIVE",
                         "SEARCHABLE",        "UNSIGNED_ATTRIBUTE", "FIXED_PREC_SCALE", "AUTO_UNIQUE_VALUE",
                         "LOCAL_TYPE_NAME",   "MINIMUM_SCALE", "MAXIMUM_SCALE",  "SQL_DATA_TYPE",
                         "SQL_DATETIME_SUB",  "NUM_PREC_RADIX", "INTERVAL_PRECISION"};
  // Runs parallel to names, entry by entry: true marks the columns at positions 0, 3, 4, 5 and 12,
  // which hold text. A column added to one array must be added to the other and to the row built
  // below.
  const bool text_column[] = {true, false, false, true, true, true, false, false, false, false,
                              false, false, true, false, false, false, false, false, false};
  for (std::size_t i = 0; i < std::size(names); ++i) {
    result.columns.push_back(column_of_declared_type(names[i], text_column[i] ? "NVARCHAR(128)" : "INT"));
  }
  // Holds only what differs between types; an empty prefix or params and a 0 in datetime_sub or
  // radix stand for NULL in the row.
  struct Type {
    const char* name;
    SQLSMALLINT data_type;
    std::int64_t size;
    const char* prefix;
    const char* params;
    SQLSMALLINT sql_data_type;
    SQLSMALLINT datetime_sub;
    std::int64_t radix;
  };
  // The rows stand in ascending DATA_TYPE order, from SQL_GUID (-11) to SQL_TYPE_TIMESTAMP (93),
  // as applications expect, and the loop below keeps that order, so a new type belongs at its
  // sorted place. Sizes follow the type: 4000 characters for nvarchar, 53 binary digits for float
  // (radix 2), and 23 for datetime, the length of yyyy-mm-dd hh:mm:ss.fff.
  const Type types[] = {
      {"uniqueidentifier", SQL_GUID, 36, "'", "", SQL_GUID, 0, 0},
      {"nvarchar", SQL_WVARCHAR, 4000, "N'", "max length", SQL_WVARCHAR, 0, 0},
      {"nchar", SQL_WCHAR, 4000, "N'", "length", SQL_WCHAR, 0, 0},
      {"bit", SQL_BIT, 1, "", "", SQL_BIT, 0, 0},
      {"bigint", SQL_BIGINT, 19, "", "", SQL_BIGINT, 0, 10},
      {"varbinary", SQL_VARBINARY, 8000, "0x", "max length", SQL_VARBINARY, 0, 0},
      {"char", SQL_CHAR, 8000, "'", "length", SQL_CHAR, 0, 0},
      {"decimal", SQL_DECIMAL, 38, "", "precision,scale", SQL_DECIMAL, 0, 10},
      {"int", SQL_INTEGER, 10, "", "", SQL_INTEGER, 0, 10},
      {"float", SQL_FLOAT, 53, "", "", SQL_FLOAT, 0, 2},
      {"varchar", SQL_VARCHAR, 8000, "'", "max length", SQL_VARCHAR, 0, 0},
      {"date", SQL_TYPE_DATE, 10, "'", "", SQL_DATETIME, SQL_CODE_DATE, 0},
      {"datetime", SQL_TYPE_TIMESTAMP, 23, "'", "", SQL_DATETIME, SQL_CODE_TIMESTAMP, 0},
  };
  for (const Type& t : types) {
    if (wanted != SQL_ALL_TYPES && wanted != t.data_type) continue;
    // True for literals in quotes, with prefix ' or N', which also need a closing quote. The 0x of
    // varbinary is a prefix without a suffix, so it must not count as text.
    bool text = t.prefix[0] == '\'' || t.prefix[0] == 'N';
    std::string suffix = text ? "'" : "";
    Cell none = std::monostate{};
    // The cells must follow the order of names exactly, as nothing else ties them to their
    // columns. For decimal the row has size 38, NULL for prefix and suffix, "precision,scale" as
    // parameters, scales from 0 to 38, a NULL datetime subcode and radix 10; the last column,
    // INTERVAL_PRECISION, is NULL for every type.
    result.rows.push_back({std::string(t.name), std::int64_t{t.data_type}, t.size,
                           t.prefix[0] ? Cell{std::string(t.prefix)} : none, text ? Cell{suffix} : none,
                           t.params[0] ? Cell{std::string(t.params)} : none, std::int64_t{SQL_NULLABLE},
                           std::int64_t{SQL_FALSE}, std::int64_t{SQL_SEARCHABLE}, std::int64_t{text ? SQL_TRUE : SQL_FALSE},
                           std::int64_t{SQL_FALSE}, std::int64_t{SQL_FALSE}, std::string(t.name), std::int64_t{0},
                           std::int64_t{t.data_type == SQL_DECIMAL ? 38 : (t.data_type == SQL_TYPE_TIMESTAMP ? 3 : 0)},
                           std::int64_t{t.sql_data_type}, t.datetime_sub ? Cell{std::int64_t{t.datetime_sub}} : none,
                           t.radix ? Cell{t.radix} : none, none});
  }
  return result;
}

}  // namespace

extern "C" {

// For text answers buffer_bytes and length count bytes in this variant too, not characters.
SQLRETURN SQL_API SQLGetInfoW(SQLHDBC handle, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT buffer_bytes,
                              SQLSMALLINT* length) {
  return get_info<WideText>(handle, type, value, buffer_bytes, length);
}
SQLRETURN SQL_API SQLGetInfo(SQLHDBC handle, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT buffer_bytes,
                             SQLSMALLINT* length) {
  return get_info<NarrowText>(handle, type, value, buffer_bytes, length);
}

SQLRETURN SQL_API SQLGetTypeInfo(SQLHSTMT handle, SQLSMALLINT type) {
  return guarded<Statement>(handle, HandleTag::statement, [&](Statement& statement) {
    // The type list becomes the statement's current result, so the application reads it with the
    // same fetch calls as query rows.
    statement.set_result(type_info(type));
    return SQL_SUCCESS;
  });
}
// The only argument besides the handle is a number, so the wide entry has no text to convert and
// simply forwards.
SQLRETURN SQL_API SQLGetTypeInfoW(SQLHSTMT handle, SQLSMALLINT type) { return SQLGetTypeInfo(handle, type); }

}  // extern "C"
