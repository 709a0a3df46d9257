#include "screen/birth_date.h"

#include "screen/entry_text.h"

namespace kiosk {

std::optional<QDate> date_of_birth_from_digits(QStringView digits, const QDate& today) {
  if (!is_ascii_digits(digits, 8)) return std::nullopt;
  const int month = digits.mid(0, 2).toInt();
  const int day = digits.mid(2, 2).toInt();
  const int year = digits.mid(4, 4).toInt();
  // QDate itself knows the months' lengths and the leap years of the Gregorian calendar.
  const QDate date(year, month, day);
  if (!date.isValid() || year < kEarliestBirthYear || date > today) return std::nullopt;
  return date;
}

}  // namespace kiosk
