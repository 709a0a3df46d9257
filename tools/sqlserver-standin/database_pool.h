#pragma once
// Idle SQLite connections kept for reuse, as a driver's connection pool keeps server sessions:
// a new ODBC connection to a database file takes an idle SQLite connection to the same file
// instead of opening and parsing its schema again. An idle connection holds no transaction and
// no statement. Entries whose file has been replaced (another inode at the path) are dropped.

#include "server_folder.h"

#include <string>

namespace kiosk::standin {

// An idle connection to the file at `path`, or an empty pointer.
SqliteDatabase take_pooled_database(const std::string& path);
// Keeps `db` (idle, opened on `path`) for later use; the pool stays small, the oldest goes first.
void return_pooled_database(const std::string& path, SqliteDatabase db);

}  // namespace kiosk::standin
