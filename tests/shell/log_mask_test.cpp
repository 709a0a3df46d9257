// What the log keeps of a customer: initials for a name, the shape of a date or digits.
#include "shell/log_mask.h"

#include <gtest/gtest.h>

namespace kiosk::log {
namespace {

TEST(LogMask, NamesBecomeInitials) {
  struct Case {
    QString name;
    QString want;
  };
  const Case cases[] = {
      {"Ana", "A."},
      {"rivera", "R."},
      {"Mary Ann", "M. A."},
      {"  Mary   Ann ", "M. A."},
      {QString::fromUtf8("GARCÍA-LÓPEZ"), "G."},
      {QString::fromUtf8("Ñuñez"), QString::fromUtf8("Ñ.")},
      {QString::fromUtf8("王小明"), QString::fromUtf8("王.")},
      {QString::fromUtf8("𝒜na"), QString::fromUtf8("𝒜.")},
      {"", ""},
      {"   ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    EXPECT_EQ(masked_name(c.name), c.want);
  }
}

TEST(LogMask, DatesAndDigitsKeepOnlyTheirShape) {
  struct Case {
    QString text;
    QString want;
  };
  const Case cases[] = {
      {"01/05/1980", "**/**/****"},
      {"1234", "****"},
      {"12B", "***"},
      {"(555) 010-1234", "(***) ***-****"},
      {QString::fromUtf8("１２"), "**"},
      {QString::fromUtf8("𝟙2"), "**"},  // a digit outside the basic plane is one star
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(masked_digits(c.text), c.want);
  }
}

}  // namespace
}  // namespace kiosk::log
