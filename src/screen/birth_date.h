#pragma once
// The date of birth a customer types as eight digits, month, day and year (MMDDYYYY): whether it
// names a day someone now alive can have been born on. A plain function over values; no state.

#include <QDate>
#include <QStringView>

#include <optional>

namespace kiosk {

// No customer was born before this year.
inline constexpr int kEarliestBirthYear = 1900;

// The error box's text for eight digits that name no such day.
inline constexpr char kImpossibleDateMessage[] =
    "That date does not exist. Please enter your date of birth as MMDDYYYY.";

// The day `digits` names, or nothing when they are not eight ASCII digits, when the month or day
// does not exist (month 13, 30 February, 31 April, 29 February of a common year), when the year
// is before kEarliestBirthYear or when the day is after `today`.
std::optional<QDate> date_of_birth_from_digits(QStringView digits, const QDate& today);

}  // namespace kiosk
