#pragma once
// The three waits of the kiosk's walk-away safety, in one place. The screen starts with the
// defaults; CheckInKiosk::set_idle_durations is the one way to change them (tests shorten them).

namespace kiosk {

struct IdleDurations {
  // Home page, no box or dialog open: the main input is emptied and the language goes back to
  // the configured default.
  static constexpr int kHomePageMs = 300000;
  // A box or dialog open: the "Are you still there?" notice appears over it.
  static constexpr int kOpenWindowMs = 60000;
  // The notice's countdown; at its end every open box and dialog closes as cancelled.
  static constexpr int kCountdownMs = 20000;

  int home_page_ms = kHomePageMs;
  int open_window_ms = kOpenWindowMs;
  int countdown_ms = kCountdownMs;
};

}  // namespace kiosk
