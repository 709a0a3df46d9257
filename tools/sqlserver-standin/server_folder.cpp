#include "server_folder.h"

#include "database_pool.h"
#include "diagnostics.h"
#include "sql_functions.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace kiosk::standin {

namespace {

namespace fs = std::filesystem;

// How long a statement waits for another connection's lock before it fails, as SQL Server's
// default of waiting without limit would hang a test; a minute is far beyond any real wait.
constexpr int kBusyTimeoutMs = 60000;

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

}  // namespace

SqliteDatabase open_server_database(const LoginRequest& request, std::string& path) {
  const char* root_text = std::getenv("SQLSERVER_STANDIN_ROOT");
  if (root_text == nullptr || *root_text == '\0' || !safe_name(request.server)) unreachable_server();
  fs::path server_folder = fs::path(root_text) / request.server;
  std::error_code error;
  if (!fs::is_directory(server_folder, error)) unreachable_server();

  fs::path delay_file = server_folder / "connect_delay_ms";
  if (fs::exists(delay_file, error)) {
    long delay = 0;
    std::ifstream(delay_file) >> delay;
    long limit = request.login_timeout_seconds > 0 ? request.login_timeout_seconds * 1000 : -1;
    if (limit >= 0 && delay > limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(limit));
      throw DriverError({{"HYT00", 0, "Login timeout expired"},
                         {"08001", 258, "TCP Provider: Timeout error [258]."}});
    }
    if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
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
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    if (register_sqlserver_functions(db.get()) != SQLITE_OK) {
      throw DriverError("HY000", 0, "Cannot register the SQL Server functions: " + std::string(sqlite3_errmsg(raw)));
    }
  }
  int rc = SQLITE_OK;

  sqlite3_stmt* check = nullptr;
  rc = sqlite3_prepare_v2(db.get(), "SELECT 1 FROM _standin_logins WHERE user_name = ?1 COLLATE NOCASE AND password = ?2",
                          -1, &check, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(check);
    throw DriverError("28000", 18456, login_failed);
  }
  sqlite3_bind_text(check, 1, request.user.c_str(), static_cast<int>(request.user.size()), SQLITE_TRANSIENT);
  sqlite3_bind_text(check, 2, request.password.c_str(), static_cast<int>(request.password.size()), SQLITE_TRANSIENT);
  rc = sqlite3_step(check);
  sqlite3_finalize(check);
  if (rc != SQLITE_ROW) {
    // A refused login leaves a healthy connection behind: keep it for the next attempt.
    return_pooled_database(path, std::move(db));
    throw DriverError("28000", 18456, login_failed);
  }
  return db;
}

}  // namespace kiosk::standin
