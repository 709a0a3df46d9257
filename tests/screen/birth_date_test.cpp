// Eight typed digits against the calendar: only a day that exists, and that a living customer
// can have been born on, counts as a date of birth.
#include "screen/birth_date.h"

#include <gtest/gtest.h>

namespace kiosk {
namespace {

TEST(DateOfBirthFromDigits, AcceptsOnlyDaysThatExist) {
  const QDate today(2026, 12, 21);
  struct Case {
    const char* typed;
    QDate want;  // invalid: refused
  };
  const Case cases[] = {
      {"01021990", QDate(1990, 1, 2)},
      {"12311999", QDate(1999, 12, 31)},
      {"13011990", QDate()},              // month 13
      {"00101990", QDate()},              // month 0
      {"01001990", QDate()},              // day 0
      {"02301990", QDate()},              // 30 February
      {"04311990", QDate()},              // 31 April
      {"02292000", QDate(2000, 2, 29)},   // a leap year
      {"02292024", QDate(2024, 2, 29)},
      {"02291900", QDate()},              // 1900 was a common year
      {"02292023", QDate()},              // a common year
      {"01011900", QDate(1900, 1, 1)},    // the earliest year
      {"12311899", QDate()},              // before it
      {"12212026", QDate(2026, 12, 21)},  // born today
      {"12222026", QDate()},              // tomorrow
      {"01012027", QDate()},              // next year
      {"0102199", QDate()},               // seven digits
      {"010219900", QDate()},             // nine
      {"01-21990", QDate()},
      {"０１０２１９９０", QDate()},      // digits of another width
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::optional<QDate> got = date_of_birth_from_digits(QString::fromUtf8(c.typed), today);
    if (c.want.isValid()) {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, c.want);
    } else {
      EXPECT_FALSE(got.has_value()) << got->toString(Qt::ISODate).toStdString();
    }
  }
}

}  // namespace
}  // namespace kiosk
