#pragma once
// Time limits as SQL Server's drivers apply them: the login time-out bounds a connect, the query
// time-out bounds one statement with every wait inside it (latency, a slow server, another
// connection's lock). Without a limit a wait lasts as long as it must, as SQL Server waits by
// default. A LockWait lets SQLite wait for a lock within a limit while it is alive.

#include "diagnostics.h"

#include <sqlite3.h>

#include <chrono>
#include <optional>

namespace kiosk::standin {

class TimeLimit {
 public:
  using Clock = std::chrono::steady_clock;

  // No limit.
  TimeLimit() = default;
  // Ends `seconds` from now; 0 or less is ODBC's "no time-out": no limit.
  static TimeLimit seconds_from_now(long seconds);

  bool limited() const { return end_.has_value(); }
  bool expired() const { return end_ && Clock::now() >= *end_; }
  // Sleeps for `duration`, or only until the limit ends when that comes first. False when the
  // limit cut the sleep short or had already ended.
  bool sleep_for(std::chrono::milliseconds duration) const;

 private:
  std::optional<Clock::time_point> end_;
};

// While alive, a statement on `db` that meets another connection's lock retries until `limit`
// ends instead of failing at once with SQLITE_BUSY; without a limit it retries for as long as
// the lock is held. Both must outlive the LockWait; one LockWait per database at a time.
class LockWait {
 public:
  LockWait(sqlite3* db, const TimeLimit& limit);
  ~LockWait();  // a lock fails at once again
  LockWait(const LockWait&) = delete;
  LockWait& operator=(const LockWait&) = delete;

  // True once a wait was given up because the limit ended: the SQLITE_BUSY that followed is a
  // time-out.
  bool gave_up() const { return gave_up_; }

 private:
  static int on_busy(void* self, int attempts);

  sqlite3* db_;
  const TimeLimit& limit_;
  bool gave_up_ = false;
};

// The failures of an ended limit, as SQL Server's drivers report them: HYT00 "Login timeout
// expired" (with the TCP provider's record) and HYT00 "Query timeout expired".
DriverError login_timeout_error();
DriverError query_timeout_error();

}  // namespace kiosk::standin
