#pragma once
// Servers and databases of the stand-in: SQLSERVER_STANDIN_ROOT names a folder, SERVER=h the
// folder ROOT/h, DATABASE=d the SQLite file ROOT/h/d.sqlite, and the logins are the rows of the
// database's table _standin_logins (user_name, password).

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
  long login_timeout_seconds = 0;  // 0: no limit
};

// Opens the database and checks the login, as SQL Server answers a login:
//   no such server folder (or, with connect_delay_ms, one without any database): 08001
//   ROOT/h/connect_delay_ms holds a number of milliseconds that the attempt takes first (when
//     it exceeds the login time-out: HYT00 "Login timeout expired" after the time-out)
//   no such database file: 42000, native 4060, then 28000 native 18456
//   user and password not in _standin_logins: 28000, native 18456
// The connection has the SQL Server functions registered and a busy time-out; it may come from
// the pool of idle connections. `path` receives the database file's path. Throws DriverError.
SqliteDatabase open_server_database(const LoginRequest& request, std::string& path);

}  // namespace kiosk::standin
