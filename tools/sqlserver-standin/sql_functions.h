#pragma once
// The SQL Server built-ins the kiosk's statements use, registered as SQLite functions on one
// connection, plus the case-insensitive, trailing-blank-insensitive text comparison of SQL
// Server's default collation. A failing conversion raises the SQL Server diagnostic (see
// encode_for_sqlite).
//
//   ss_int(x)            x converted to int as SQL Server converts nvarchar (22018, 22003)
//   ss_date(x)           CONVERT(DATE, x): "YYYY-MM-DD" (22007 for text that is no date)
//   ss_datetime(x)       x as a DATETIME: "YYYY-MM-DD HH:MM:SS.fff" (22007)
//   ss_year(x)           YEAR(x)
//   ss_right(x, n)       RIGHT(x, n) in characters; NULL stays NULL
//   ss_getdate()         GETDATE(): local time, once per statement
//   ss_dateadd(p, n, d)  DATEADD(p, n, d)
//   ss_newid()           NEWID()
//   ss_like(x, pattern)  x LIKE pattern with %, _, [set], [^set] and [%] escapes
//   ss_eqt(x, y)         text x = y under the default collation; an integer y converts x to int
//   ss_eqt_low(y), ss_eqt_high(y)
//                        bounds of plain text order holding every x with ss_eqt(x, y), for an
//                        index seek (x >= low AND x < high); high is a blob when there is none
//   COLLATE ss_ci        the default collation for comparisons written out in the statements

struct sqlite3;

namespace kiosk::standin {

// Returns SQLITE_OK or SQLite's error code.
int register_sqlserver_functions(sqlite3* db);

}  // namespace kiosk::standin
