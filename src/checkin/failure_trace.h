#pragma once
// The second log line of an unexpected failure: which kind of failure arose, in which operation
// and at which step, so that whoever reads the log can tell a bad counter row from a bad printer
// port without a debugger. Pure functions.

#include <QString>

#include <exception>

namespace kiosk {

// The readable type name of the failure in flight (call only inside a catch block), for instance
// "std::invalid_argument" or "kiosk::OdbcError"; "unknown failure" for a non-standard one.
QString current_failure_type();

// "Failure trace: <type> raised in <operation> while <step>".
QString failure_trace(const QString& operation, const QString& step);

}  // namespace kiosk
