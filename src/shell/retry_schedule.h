#pragma once
// How long the kiosk waits between tries while it is out of service: first kFirstWaitMs, then
// each wait twice the one before, never longer than kLongestWaitMs. A plain value.

#include <algorithm>

namespace kiosk {

class RetrySchedule {
 public:
  static constexpr int kFirstWaitMs = 5000;
  static constexpr int kLongestWaitMs = 60000;

  constexpr RetrySchedule() = default;
  // For tests that cannot wait seconds: the same doubling from another first wait and limit.
  constexpr RetrySchedule(int first_wait_ms, int longest_wait_ms)
      : first_ms_(std::max(first_wait_ms, 1)), longest_ms_(std::max(longest_wait_ms, first_ms_)) {}

  // The wait before the next try; every call doubles the one after it, up to the limit.
  constexpr int next_wait_ms() {
    const int wait = next_ms_ == 0 ? first_ms_ : next_ms_;
    next_ms_ = wait > longest_ms_ / 2 ? longest_ms_ : wait * 2;
    ++tries_;
    return wait;
  }
  // Starts again from the first wait (after a recovery).
  constexpr void reset() {
    next_ms_ = 0;
    tries_ = 0;
  }
  // Tries scheduled since the last reset.
  constexpr int tries() const { return tries_; }

 private:
  int first_ms_ = kFirstWaitMs;
  int longest_ms_ = kLongestWaitMs;
  int next_ms_ = 0;
  int tries_ = 0;
};

}  // namespace kiosk
