#pragma once
// A statement's result, read in full when it executes (the kiosk's results are a handful of
// rows, and reading them at once releases SQLite's read lock straight away, as SQL Server's
// read-committed reads do). Columns carry the ODBC type their declared SQL type gives.

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kiosk::standin {

// A value as SQLite stored it: NULL, integer, real or text (blobs are kept as their bytes).
using Cell = std::variant<std::monostate, std::int64_t, double, std::string>;

struct ColumnInfo {
  std::string name;
  std::string type_name;  // SQL Server's name of the type, as SQLColAttribute reports it
  SQLSMALLINT sql_type = SQL_WVARCHAR;
  SQLULEN size = 0;
  SQLSMALLINT digits = 0;
  SQLSMALLINT nullable = SQL_NULLABLE;
  // A decimal below one is written in text without its leading zero (".50"), as Microsoft's
  // drivers write it.
  bool decimal_without_leading_zero = false;
};

// The column of a declared type (DATETIME, DATE, INT, BIGINT, DECIMAL(p,s), NUMERIC(p,s),
// VARCHAR(n), NVARCHAR(n), CHAR, NCHAR, TEXT, UNIQUEIDENTIFIER, FLOAT, BIT); an empty declared
// type is an expression such as COUNT(*), an INTEGER without a name.
ColumnInfo column_of_declared_type(std::string name, std::string_view declared_type);

struct ResultSet {
  std::vector<ColumnInfo> columns;
  std::vector<std::vector<Cell>> rows;
};

}  // namespace kiosk::standin
