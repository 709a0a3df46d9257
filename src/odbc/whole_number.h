#pragma once
// Reading a database value as a whole number: the check-in counter and the COUNT(*) results.
// Pure functions, no state.

#include "odbc/db_value.h"

#include <QString>

#include <cstdint>

namespace kiosk {

// The value as a whole number: a whole number as it is, text of decimal digits (an optional sign,
// surrounding blanks ignored), or a decimal number without a fractional part (41 or 41.000).
// Throws std::invalid_argument naming `what` for anything else (NULL, letters, 41.5, a date, a
// number beyond 64 bits); the counter must never be rounded into a number it does not hold.
std::int64_t whole_number_of(const DbValue& value, const QString& what);

}  // namespace kiosk
