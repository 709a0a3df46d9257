// The typing rules every key and every entry check share: digit entries and one delete press.
#include "screen/entry_text.h"

#include <gtest/gtest.h>

namespace kiosk {
namespace {

TEST(IsAsciiDigits, TakesExactlyThatManyAsciiDigits) {
  struct Case {
    QString text;
    qsizetype length;
    bool want;
  };
  const Case cases[] = {
      {QStringLiteral("1990"), 4, true},
      {QStringLiteral("01021990"), 8, true},
      {QStringLiteral("199"), 4, false},
      {QStringLiteral("19901"), 4, false},
      {QStringLiteral(""), 4, false},
      {QStringLiteral(""), 0, true},
      {QStringLiteral("19a0"), 4, false},
      {QStringLiteral("19 0"), 4, false},
      {QStringLiteral("-990"), 4, false},
      {QString::fromUtf16(u"١٩٩٠"), 4, false},    // Arabic-Indic digits
      {QString::fromUtf16(u"１９９０"), 4, false},  // full-width digits
      {QString::fromUtf16(u"/:09"), 4, false},     // the neighbours of '0' and '9'
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString() + " " + std::to_string(c.length));
    EXPECT_EQ(is_ascii_digits(c.text, c.length), c.want);
  }
}

TEST(RemoveCharacterBefore, RemovesOneWholeCharacter) {
  const QString smile = QString::fromUtf16(u"\U0001F600");  // one character, two UTF-16 units
  struct Case {
    const char* name;
    QString text;
    qsizetype position;
    QString want;
    qsizetype want_position;
  };
  const Case cases[] = {
      {"last of three", QStringLiteral("123"), 3, QStringLiteral("12"), 2},
      {"middle", QStringLiteral("ABC"), 2, QStringLiteral("AC"), 1},
      {"first", QStringLiteral("ABC"), 1, QStringLiteral("BC"), 0},
      {"at the start", QStringLiteral("ABC"), 0, QStringLiteral("ABC"), 0},
      {"empty", QString(), 0, QString(), 0},
      {"pair at the end", QStringLiteral("12") + smile, 4, QStringLiteral("12"), 2},
      {"pair in the middle", QStringLiteral("A") + smile + QStringLiteral("B"), 3, QStringLiteral("AB"), 1},
      {"pair alone", smile, 2, QString(), 0},
      {"letter after a pair", smile + QStringLiteral("B"), 3, smile, 2},
      {"lone low surrogate", QStringLiteral("A") + smile.back(), 2, QStringLiteral("A"), 1},
      {"lone high surrogate", smile.front() + QStringLiteral("B"), 1, QStringLiteral("B"), 0},
      {"past the end", QStringLiteral("AB"), 9, QStringLiteral("A"), 1},
      {"before the start", QStringLiteral("AB"), -1, QStringLiteral("AB"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QString text = c.text;
    EXPECT_EQ(remove_character_before(text, c.position), c.want_position);
    EXPECT_EQ(text, c.want);
  }
}

}  // namespace
}  // namespace kiosk
