#pragma once
// The four waits of the kiosk's walk-away safety, in one place. The screen starts with the
// defaults; CheckInKiosk::set_idle_durations is the one way to change them (tests shorten them).

#include "shell/deployment_settings.h"

namespace kiosk {

struct IdleDurations {
  // Home page, no box or dialog open: the main input is emptied and the language goes back to
  // the configured default.
  static constexpr int kHomePageMs = 300000;
  // A box or dialog open: the "Are you still there?" notice appears over it.
  static constexpr int kOpenWindowMs = 60000;
  // The notice's countdown; at its end every open box and dialog closes as cancelled.
  static constexpr int kCountdownMs = 20000;
  // The end of a visit open (the success box, the on-screen receipt): it closes by itself, with
  // no notice, so that a customer's name and counts are not left on screen for the next one.
  static constexpr int kEndOfVisitMs = 20000;

  int home_page_ms = kHomePageMs;
  int open_window_ms = kOpenWindowMs;
  int countdown_ms = kCountdownMs;
  int end_of_visit_ms = kEndOfVisitMs;

  // The defaults, with each wait the deployment sets (a whole number of seconds) in its place.
  static IdleDurations deployed(const IdleWaits& waits) {
    IdleDurations durations;
    const auto take = [](int seconds, int& ms) {
      if (seconds > 0) ms = seconds * 1000;
    };
    take(waits.home_page_s, durations.home_page_ms);
    take(waits.open_window_s, durations.open_window_ms);
    take(waits.countdown_s, durations.countdown_ms);
    take(waits.end_of_visit_s, durations.end_of_visit_ms);
    return durations;
  }
};

}  // namespace kiosk
