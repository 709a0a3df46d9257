#include "server_folder.h"

#include "database_pool.h"
#include "diagnostics.h"
#include "sql_functions.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace kiosk::standin {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void unreachable_server() {
  throw DriverError("08001", 53,
                    "A network-related or instance-specific error has occurred while establishing a connection to "
                    "SQL Server. Server is not found or not accessible. Check if instance name is correct and if "
                    "SQL Server is configured to allow remote connections.");
}

bool has_database(const fs::path& folder) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    if (entry.path().extension() == ".sqlite") return true;
  }
  return false;
}

// A name that stays inside the root: no separators and no parent references.
bool safe_name(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
         name != "." && name != "..";
}

// Whether the user and password are a row of _standin_logins. The check reads, so it waits for
// another connection's commit, within the login time-out.
bool login_accepted(sqlite3* db, const LoginRequest& request, const TimeLimit& limit) {
  LockWait wait(db, limit);
  sqlite3_stmt* check = nullptr;
  int rc = sqlite3_prepare_v2(db, "SELECT 1 FROM _standin_logins WHERE user_name = ?1 COLLATE NOCASE AND password = ?2",
                              -1, &check, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_bind_text(check, 1, request.user.c_str(), static_cast<int>(request.user.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(check, 2, request.password.c_str(), static_cast<int>(request.password.size()), SQLITE_TRANSIENT);
    rc = sqlite3_step(check);
  }
  sqlite3_finalize(check);
  if (wait.gave_up()) throw login_timeout_error();
  return rc == SQLITE_ROW;
}

}  // namespace

ServerHabits server_habits(const std::string& server) {
  ServerHabits habits;
  const char* root_text = std::getenv("SQLSERVER_STANDIN_ROOT");
  if (root_text == nullptr || *root_text == '\0' || !safe_name(server)) return habits;
  std::error_code error;
  habits.decimals_without_leading_zero =
      fs::exists(fs::path(root_text) / server / "decimals_without_leading_zero", error);
  return habits;
}

SqliteDatabase open_server_database(const LoginRequest& request, const TimeLimit& limit, std::string& path) {
  const char* root_text = std::getenv("SQLSERVER_STANDIN_ROOT");
  if (root_text == nullptr || *root_text == '\0' || !safe_name(request.server)) unreachable_server();
  fs::path server_folder = fs::path(root_text) / request.server;
  std::error_code error;
  if (!fs::is_directory(server_folder, error)) unreachable_server();

  fs::path delay_file = server_folder / "connect_delay_ms";
  if (fs::exists(delay_file, error)) {
    long delay = 0;
    std::ifstream(delay_file) >> delay;
    if (!limit.sleep_for(std::chrono::milliseconds(std::max(delay, 0L)))) throw login_timeout_error();
    if (!has_database(server_folder)) unreachable_server();
  }

  const std::string login_failed = "Login failed for user '" + request.user + "'.";
  fs::path database_file = server_folder / (request.database + ".sqlite");
  if (!safe_name(request.database) || !fs::is_regular_file(database_file, error)) {
    throw DriverError({{"42000", 4060,
                        "Cannot open database \"" + request.database + "\" requested by the login. The login failed."},
                       {"28000", 18456, login_failed}});
  }

  path = database_file.string();
  SqliteDatabase db = take_pooled_database(path);
  if (!db) {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    db.reset(raw);
    if (rc != SQLITE_OK) {
      throw DriverError("08001", 0, "Cannot open the database file: " + std::string(sqlite3_errmsg(raw)));
    }
    if (register_sqlserver_functions(db.get()) != SQLITE_OK) {
      throw DriverError("HY000", 0, "Cannot register the SQL Server functions: " + std::string(sqlite3_errmsg(raw)));
    }
    // A server keeps the pages it reads in memory: reading the file through a mapping, rather
    // than a system call and a copy per page, keeps a look-up that visits a few dozen rows of
    // a store-sized database as quick as one on a small one.
    sqlite3_exec(db.get(), "PRAGMA mmap_size = 1073741824", nullptr, nullptr, nullptr);
  }
  if (!login_accepted(db.get(), request, limit)) {
    // A refused login leaves a healthy connection behind: keep it for the next attempt.
    return_pooled_database(path, std::move(db));
    throw DriverError("28000", 18456, login_failed);
  }
  return db;
}

}  // namespace kiosk::standin
