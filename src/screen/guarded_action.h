#pragma once
// The one failure guard of the kiosk screen's customer actions: whatever an action does not
// handle itself is logged and shown in the error box, so that nothing escapes into Qt's event
// loop. A function template over the screen; it keeps nothing.

#include "checkin/failure_trace.h"
#include "shell/json_excerpt.h"
#include "shell/log.h"
#include "shell/shown_text.h"

#include <QLatin1String>
#include <QString>

#include <exception>

namespace kiosk {

// An action's unexpected failure, told: the error-level log line "Unexpected error in <action>:
// <what>" (`what` on that one line, cut after kLoggedFailureCharacters), a failed visit in the
// metrics of `kiosk` (a CheckInKiosk), and `message` in its error box. The failure's text goes to
// the log only: `message` is the customer's.
template <typename Kiosk>
void report_unexpected_failure(Kiosk& kiosk, const char* action, const QString& what, const QString& message) {
  log::error(QStringLiteral("Unexpected error in ") + QLatin1String(action) + QStringLiteral(": ") +
             cut_text(shown_text(what), kLoggedFailureCharacters));
  kiosk.visit_metrics.failed();
  kiosk.show_error_message(message);
}

// Runs `run()`. A failure it lets out is reported as above ("unknown failure" for what is not a
// std::exception), the error box saying the translated "An unexpected error occurred. Please try
// again.": the customer reads the next step in their language, never the failure's own words.
// `action` names the action in the log.
template <typename Kiosk, typename Action>
void run_guarded(Kiosk& kiosk, const char* action, Action&& run) {
  QString what = QStringLiteral("unknown failure");
  try {
    run();
    return;
  } catch (const std::exception& failure) {
    what = QString::fromUtf8(failure.what());
  } catch (...) {
  }
  report_unexpected_failure(kiosk, action, what,
                            kiosk.translate(QStringLiteral("An unexpected error occurred. Please try again.")));
}

}  // namespace kiosk
