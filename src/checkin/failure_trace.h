#pragma once
// An unexpected failure as a value: which kind of failure arose, what it said and at which step
// of which operation, so that the log can tell a bad counter row from a bad printer port without
// a debugger. Made inside a catch block, logged later by whoever decides what follows.

#include <QString>

#include <exception>

namespace kiosk {

struct UnexpectedFailure {
  QString operation;  // "process_checkin"
  QString step;       // "writing the check-in record (insert_checkin_record)"
  QString type;       // "std::invalid_argument", "kiosk::ConfigurationError", "unknown failure"
  QString what;       // the failure's own text, "unknown failure" for a non-standard one
  friend bool operator==(const UnexpectedFailure&, const UnexpectedFailure&) = default;
};

// The failure `failure` (not null) as a value. Its type is the readable name of the failure's
// type, for instance "std::invalid_argument" or "kiosk::OdbcError"; "unknown failure" (also as
// its text) for a non-standard one.
UnexpectedFailure unexpected_failure(const std::exception_ptr& failure, const QString& operation, const QString& step);

// The most characters of a failure's own text that its log line quotes.
inline constexpr int kLoggedFailureCharacters = 300;

// The two error lines of an unexpected failure:
// "Unexpected error in <operation>: <what>" (`what` on that one line, cut after
// kLoggedFailureCharacters) and "Failure trace: <type> raised in <operation> while <step>".
void log_unexpected_failure(const UnexpectedFailure& failure);

}  // namespace kiosk
