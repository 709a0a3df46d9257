/*
 * Fixes an end point on the steady clock and cuts waits short there. While a statement runs under
 * a LockWait, SQLite calls back on each lock conflict, and that callback sleeps one short poll
 * through the same limit before it asks for a retry.
 */
#include "time_limit.h"

#include <algorithm>
#include <thread>

namespace kiosk::standin {

namespace {
// How often a waiting statement looks at the lock again: short against any time-out, long
// enough not to spin.
constexpr std::chrono::milliseconds kLockPoll{2};
}  // namespace

TimeLimit TimeLimit::seconds_from_now(long seconds) {
  TimeLimit limit;
  if (seconds > 0) limit.end_ = Clock::now() + std::chrono::seconds(seconds);
  return limit;
}

bool TimeLimit::sleep_for(std::chrono::milliseconds duration) const {
  if (!end_) {
    if (duration.count() > 0) std::this_thread::sleep_for(duration);
    return true;
  }
  const Clock::time_point now = Clock::now();
  if (now >= *end_) return false;
  const Clock::time_point wanted = now + duration;
  // With 1 ms left, a 2 ms request sleeps about 1 ms and returns false.
  std::this_thread::sleep_until(std::min(wanted, *end_));
  return wanted <= *end_;
}

DriverError login_timeout_error() {
  return DriverError({{"HYT00", 0, "Login timeout expired"}, {"08001", 258, "TCP Provider: Timeout error [258]."}});
}

DriverError query_timeout_error() { return DriverError("HYT00", 0, "Query timeout expired"); }

LockWait::LockWait(sqlite3* db, const TimeLimit& limit) : db_(db), limit_(limit) {
  sqlite3_busy_handler(db_, &LockWait::on_busy, this);
}

LockWait::~LockWait() { sqlite3_busy_handler(db_, nullptr, nullptr); }

int LockWait::on_busy(void* self, int) {
  auto* wait = static_cast<LockWait*>(self);
  if (!wait->limit_.sleep_for(kLockPoll)) {
    // Set before returning 0, which makes SQLite stop retrying, so that gave_up() explains the
    // resulting SQLITE_BUSY.
    wait->gave_up_ = true;
    return 0;
  }
  return 1;
}

}  // namespace kiosk::standin
