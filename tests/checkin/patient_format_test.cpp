// convert_dob_format and the customer's forms of a date of birth: pure functions, tested as tables.
#include "checkin/patient_format.h"
#include "shell/log_mask.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace kiosk {
namespace {

const QString kUnparsed = QStringLiteral("<unparsed>");  // want: the text back, with the error line

TEST(ConvertDobFormat, ReadsTheThreeTextFormsAndNothingElse) {
  struct Case {
    const char* text;  // UTF-8
    QString want;
  };
  const Case cases[] = {
      {"1985-03-07", QStringLiteral("03/07/1985")},
      {"3/7/1985", QStringLiteral("03/07/1985")},
      {"03/07/1985", QStringLiteral("03/07/1985")},
      {"1985-03-07 00:00:00.000", QStringLiteral("03/07/1985")},
      {"1985-3-7 23:59:59.123456", QStringLiteral("03/07/1985")},
      {"1985-12-31 \t 9:5:1.5", QStringLiteral("12/31/1985")},  // any run of white space, one-digit fields
      {"1985-03-07 00:00:61.0", QStringLiteral("03/07/1985")},   // seconds go up to 61
      {"2000-02-29", QStringLiteral("02/29/2000")},
      {"\xd9\xa0\xd9\xa3/\xd9\xa0\xd9\xa7/\xd9\xa1\xd9\xa9\xd9\xa8\xd9\xa5", QStringLiteral("03/07/1985")},  // Arabic-Indic
      {"02/30/1985", kUnparsed},  // no such day
      {"1985-02-29", kUnparsed},  // not a leap year
      {"0000-01-01", kUnparsed},  // the calendar starts at year 1
      {"13/01/1985", kUnparsed},
      {"00/10/1985", kUnparsed},
      {"10/00/1985", kUnparsed},
      {"003/07/1985", kUnparsed},
      {"03/07/85", kUnparsed},
      {"85-03-07", kUnparsed},
      {"19850-03-07", kUnparsed},
      {"1985-03-07 24:00:00.000", kUnparsed},
      {"1985-03-07 00:60:00.000", kUnparsed},
      {"1985-03-07 00:00:62.000", kUnparsed},
      {"1985-03-07 00:00:00", kUnparsed},           // the first form needs its fraction
      {"1985-03-07 00:00:00.1234567", kUnparsed},   // at most six fraction digits
      {"1985-03-0700:00:00.000", kUnparsed},        // the blank is required
      {"1985/03/07", kUnparsed},
      {" 1985-03-07", kUnparsed},
      {"1985-03-07 ", kUnparsed},
      {"03071985", kUnparsed},
      {"", kUnparsed},
  };
  for (const Case& c : cases) {
    const QString text = QString::fromUtf8(c.text);
    SCOPED_TRACE(c.text);
    testing::LogCapture log;
    if (c.want == kUnparsed) {
      EXPECT_EQ(convert_dob_format(text), text);
      // The log keeps the shape of what it could not read, never the date of birth itself.
      EXPECT_EQ(log.lines(), QStringList{QStringLiteral("ERROR - Unable to parse DOB: ") + log::masked_digits(text)});
    } else {
      EXPECT_EQ(convert_dob_format(text), c.want);
      EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(QLatin1Char('\n')).toStdString();
    }
  }
}

TEST(ConvertDobFormat, DateTimeDropsItsTimeOtherKindsAreLoggedAndPassedOn) {
  struct Case {
    const char* label;
    DbValue dob;
    QString want;
    QString error_line;  // empty: no line
  };
  const Case cases[] = {
      {"date-time", DbDateTime{1985, 3, 7, 14, 30, 0, 0}, QStringLiteral("03/07/1985"), {}},
      {"date-time at midnight", DbDateTime{2001, 12, 31, 23, 59, 59, 997000000}, QStringLiteral("12/31/2001"), {}},
      {"date", DbDate{1985, 3, 7}, QStringLiteral("1985-03-07"), QStringLiteral("ERROR - Unexpected DOB type: date")},
      {"whole number", std::int64_t{19850307}, QStringLiteral("19850307"),
       QStringLiteral("ERROR - Unexpected DOB type: int")},
      {"decimal", DbDecimal{QStringLiteral("1985.50")}, QStringLiteral("1985.50"),
       QStringLiteral("ERROR - Unexpected DOB type: Decimal")},
      {"missing", DbMissing{}, QStringLiteral("None"), QStringLiteral("ERROR - Unexpected DOB type: NoneType")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    testing::LogCapture log;
    EXPECT_EQ(convert_dob_format(c.dob), c.want);
    EXPECT_EQ(log.lines(), c.error_line.isEmpty() ? QStringList{} : QStringList{c.error_line});
  }
}

}  // namespace
}  // namespace kiosk
