/*
 * Turns a column's declared SQL type into the description an ODBC application sees. The
 * declaration is split into an upper-case base name and its numeric arguments, then the base name
 * selects the reported type name, ODBC type, size and digits. Unknown types are not refused but
 * become Unicode text.
 */
#include "result_set.h"

#include <cctype>
#include <cstdlib>

namespace kiosk::standin {

namespace {
// "decimal(10, 2)" returns "DECIMAL" and fills arguments with 10 and 2. Spaces in the name are
// dropped, and without a parenthesis arguments stays empty.
std::string upper_base_name(std::string_view declared, std::vector<long>& arguments) {
  std::string base;
  std::size_t i = 0;
  for (; i < declared.size() && declared[i] != '('; ++i) {
    if (!std::isspace(static_cast<unsigned char>(declared[i]))) {
      base += static_cast<char>(std::toupper(static_cast<unsigned char>(declared[i])));
    }
  }
  if (i < declared.size()) {
    // strtol needs a terminated string, which a string_view does not promise, hence the copy.
    std::string inside(declared.substr(i + 1));
    const char* cursor = inside.c_str();
    while (*cursor != '\0' && *cursor != ')') {
      char* end = nullptr;
      long value = std::strtol(cursor, &end, 10);
      if (end == cursor) {
        // "MAX" and the like: no explicit length.
        arguments.push_back(0);
        while (*cursor != '\0' && *cursor != ',' && *cursor != ')') ++cursor;
      } else {
        arguments.push_back(value);
        cursor = end;
      }
      while (*cursor == ',' || *cursor == ' ') ++cursor;
    }
  }
  return base;
}
}  // namespace

ColumnInfo column_of_declared_type(std::string name, std::string_view declared_type) {
  ColumnInfo column;
  column.name = std::move(name);
  std::vector<long> arguments;
  std::string base = upper_base_name(declared_type, arguments);
  // A missing argument and the 0 recorded for MAX both take the fallback, so nvarchar(max) gets
  // size 4000.
  auto argument = [&](std::size_t index, long fallback) {
    return index < arguments.size() && arguments[index] > 0 ? arguments[index] : fallback;
  };
  // Without a declared type the column is reported as an unnamed int; the name passed in is
  // discarded.
  if (base.empty()) {
    column.name.clear();
    column.type_name = "int";
    column.sql_type = SQL_INTEGER;
    column.size = 10;
  } else if (base == "DATETIME" || base == "DATETIME2" || base == "SMALLDATETIME") {
    column.type_name = "datetime";
    column.sql_type = SQL_TYPE_TIMESTAMP;
    column.size = 23;
    // "YYYY-MM-DD HH:MM:SS.fff" is 23 characters with 3 fraction digits; the size and digits
    // follow that text form.
    column.digits = 3;
  } else if (base == "DATE") {
    column.type_name = "date";
    column.sql_type = SQL_TYPE_DATE;
    column.size = 10;
  } else if (base == "INT" || base == "INTEGER" || base == "SMALLINT" || base == "TINYINT") {
    column.type_name = "int";
    column.sql_type = SQL_INTEGER;
    column.size = 10;
  } else if (base == "BIGINT") {
    column.type_name = "bigint";
    column.sql_type = SQL_BIGINT;
    column.size = 19;
  } else if (base == "DECIMAL" || base == "NUMERIC" || base == "MONEY") {
    column.type_name = base == "NUMERIC" ? "numeric" : "decimal";
    column.sql_type = SQL_DECIMAL;
    column.size = static_cast<SQLULEN>(argument(0, 18));
    // Read directly rather than through the fallback helper, since 0 is a valid scale. decimal(10,
    // 2) gives size 10 and digits 2; a bare decimal gives 18 and 0.
    column.digits = static_cast<SQLSMALLINT>(arguments.size() > 1 ? arguments[1] : 0);
  } else if (base == "FLOAT" || base == "REAL" || base == "DOUBLE") {
    column.type_name = "float";
    column.sql_type = SQL_DOUBLE;
    column.size = 15;
  } else if (base == "BIT") {
    column.type_name = "bit";
    column.sql_type = SQL_BIT;
    column.size = 1;
  } else if (base == "UNIQUEIDENTIFIER") {
    column.type_name = "uniqueidentifier";
    // Reported as text of 36 characters, the length of a GUID written with its hyphens.
    column.sql_type = SQL_WVARCHAR;
    column.size = 36;
  } else {
    // VARCHAR, NVARCHAR, CHAR, NCHAR, TEXT, NTEXT and anything unknown: Unicode text.
    column.type_name = base == "VARCHAR" || base == "CHAR" || base == "TEXT" ? "varchar" : "nvarchar";
    // Even a column named varchar is described as wide text; only type_name keeps the distinction.
    column.sql_type = SQL_WVARCHAR;
    column.size = static_cast<SQLULEN>(argument(0, 4000));
  }
  return column;
}

}  // namespace kiosk::standin
