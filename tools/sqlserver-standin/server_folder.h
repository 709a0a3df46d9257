#pragma once
// Servers and databases of the stand-in: SQLSERVER_STANDIN_ROOT names a folder, SERVER=h the
// folder ROOT/h, DATABASE=d the SQLite file ROOT/h/d.sqlite, and the logins are the rows of the
// database's table _standin_logins (user_name, password).

#include "time_limit.h"

#include <sqlite3.h>

#include <memory>
#include <string>

namespace kiosk::standin {

struct SqliteCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using SqliteDatabase = std::unique_ptr<sqlite3, SqliteCloser>;

struct LoginRequest {
  std::string server;
  std::string database;
  std::string user;
  std::string password;
};

// How a server's answers are written, from switch files in its folder:
//   ROOT/h/decimals_without_leading_zero: decimals below one lose their leading zero (".50",
//     "-.50"), as Microsoft's drivers write them in text.
struct ServerHabits {
  bool decimals_without_leading_zero = false;
};
ServerHabits server_habits(const std::string& server);

// Opens the database and checks the login within `limit` (the login time-out), as SQL Server
// answers a login:
//   no such server folder (or, with connect_delay_ms, one without any database): 08001
//   ROOT/h/connect_delay_ms holds a number of milliseconds that the attempt takes first (when
//     the limit ends first: HYT00 "Login timeout expired" at the limit)
//   no such database file: 42000, native 4060, then 28000 native 18456
//   user and password not in _standin_logins: 28000, native 18456
// The connection has the SQL Server functions registered and no busy handler of its own (a
// LockWait gives it one); it may come from the pool of idle connections. `path` receives the
// database file's path. Throws DriverError.
SqliteDatabase open_server_database(const LoginRequest& request, const TimeLimit& limit, std::string& path);

}  // namespace kiosk::standin
