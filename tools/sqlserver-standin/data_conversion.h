#pragma once
// Values crossing the ODBC boundary: a bound parameter's buffer read into a cell for SQLite,
// and a result cell written into the application's buffer of the C type it asks for.
// Parameter buffers arrive unconverted: SQL_C_WCHAR is UTF-16 with its length in bytes.

#include "diagnostics.h"
#include "result_set.h"

#include <sql.h>
#include <sqlext.h>

#include <string>

namespace kiosk::standin {

struct ParameterBinding {
  bool bound = false;
  SQLSMALLINT c_type = SQL_C_DEFAULT;
  SQLSMALLINT sql_type = SQL_WVARCHAR;
  SQLULEN column_size = 0;
  SQLSMALLINT decimal_digits = 0;
  SQLPOINTER value = nullptr;
  SQLLEN buffer_length = 0;
  SQLLEN* indicator = nullptr;
};

struct ParameterValue {
  Cell cell;
  // What the application sent: "null", "text", "integer", "real", "decimal", "timestamp",
  // "date", "time" or "binary" (the events file reports it).
  std::string kind;
};

// Throws DriverError (07006, HY003, 22018) for buffers it cannot read.
ParameterValue read_parameter(const ParameterBinding& binding);

// The text a character buffer receives for a cell of `column`: date-times as
// "YYYY-MM-DD HH:MM:SS.fff", dates as "YYYY-MM-DD", decimals with the column's scale (and, for
// a column so marked, ".50" for 0.50).
// Throws DriverError (22007, 22018) for a stored value that does not convert.
std::string cell_text(const Cell& cell, const ColumnInfo& column);

// SQLGetData's conversion of one cell. `offset` is the position reached by earlier calls for
// the same column (text and binary data come in pieces); it is advanced. Returns SQL_SUCCESS,
// SQL_SUCCESS_WITH_INFO (01004 truncated, 01S07 fraction dropped), SQL_NO_DATA when an earlier
// call returned everything, or SQL_ERROR with a record in `diagnostics`.
SQLRETURN write_cell(const Cell& cell, const ColumnInfo& column, SQLSMALLINT c_type, SQLPOINTER target,
                     SQLLEN buffer_length, SQLLEN* indicator, std::size_t& offset, Diagnostics& diagnostics);

}  // namespace kiosk::standin
