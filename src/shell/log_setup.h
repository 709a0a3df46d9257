#pragma once
// Set-up of the program-wide log: removes old per-run files, opens this run's rotating file and
// attaches it and standard output to the "root" logger. Run once, first thing at start-up.

#include <QDateTime>
#include <QString>

namespace kiosk {

// setup_logging_in(log_directory(), now). Never fails to its caller: a failure is printed on
// standard output as "Critical error in setup_logging: ..." and the log falls back to standard
// error (WARNING and ERROR only).
void setup_logging();

// The whole set-up against `directory` and the clock reading `now`: removes every "kiosk_*.log"
// there created (birth time, else status-change time) more than 48 hours before `now`, opens
// "kiosk_<yyyyMMdd_HHmmss of now>.log" and logs its first line. An old file that cannot be
// deleted is reported on standard output and skipped. Returns the log file's path, or an empty
// text after a failure (reported as above). Never throws.
QString setup_logging_in(const QString& directory, const QDateTime& now);

}  // namespace kiosk
