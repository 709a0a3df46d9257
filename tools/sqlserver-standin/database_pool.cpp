#include "database_pool.h"

#include <sys/stat.h>

#include <deque>
#include <mutex>

namespace kiosk::standin {

namespace {

// Enough for the kiosk's two connections per database and a test's few databases.
constexpr std::size_t kPoolSize = 8;

struct FileIdentity {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

bool identity_of(const std::string& path, FileIdentity& identity) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return false;
  identity = {static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino)};
  return true;
}

struct Entry {
  std::string path;
  FileIdentity identity;
  SqliteDatabase db;
};

// Process-wide, like the pool of any ODBC driver; guarded for multi-threaded applications.
std::mutex pool_mutex;
std::deque<Entry> pool;

}  // namespace

SqliteDatabase take_pooled_database(const std::string& path) {
  FileIdentity current;
  if (!identity_of(path, current)) return {};
  std::lock_guard lock(pool_mutex);
  for (auto it = pool.begin(); it != pool.end();) {
    if (it->path != path) {
      ++it;
    } else if (it->identity == current) {
      SqliteDatabase db = std::move(it->db);
      pool.erase(it);
      return db;
    } else {
      it = pool.erase(it);  // the file was replaced: that connection reads the old one
    }
  }
  return {};
}

void return_pooled_database(const std::string& path, SqliteDatabase db) {
  FileIdentity identity;
  if (!db || !identity_of(path, identity) || sqlite3_get_autocommit(db.get()) == 0) return;
  std::lock_guard lock(pool_mutex);
  pool.push_back({path, identity, std::move(db)});
  while (pool.size() > kPoolSize) pool.pop_front();
}

}  // namespace kiosk::standin
