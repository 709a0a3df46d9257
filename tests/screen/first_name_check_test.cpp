// The first name a customer types against the one on record: case and accents never matter,
// everything else does.
#include "screen/first_name_check.h"

#include <gtest/gtest.h>

namespace kiosk {
namespace {

TEST(SameFirstName, IgnoresCaseAndAccentsOnly) {
  const QString acute(QChar(0x0301));
  struct Case {
    QString typed;
    QString on_record;
    bool want;
  };
  const Case cases[] = {
      {"ANA", "Ana", true},
      {"ana", "ANA", true},
      {"JOSE", QString::fromUtf8("José"), true},
      {QString::fromUtf8("JOSÉ"), "Jose" + acute, true},  // precomposed against decomposed
      {"NUNEZ", QString::fromUtf8("Núñez"), true},
      {QString::fromUtf8("ÑUÑEZ"), "nunez", true},
      {"  MARY   ANN ", "Mary Ann", true},
      {QString::fromUtf8("ＡＮＡ"), "Ana", true},  // full-width letters
      {"ANA", "Anna", false},
      {"ANA", "Ana Maria", false},
      {"MARYANN", "Mary Ann", false},
      {"ANA", "", false},
      {"", "", false},
      {"   ", " ", false},
      {QString::fromUtf8("王小明"), QString::fromUtf8("王小明"), true},
      {QString::fromUtf8("王小明"), QString::fromUtf8("王小红"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString() + " / " + c.on_record.toStdString());
    EXPECT_EQ(same_first_name(c.typed, c.on_record), c.want);
  }
}

}  // namespace
}  // namespace kiosk
