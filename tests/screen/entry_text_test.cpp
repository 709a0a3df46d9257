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

// A new customer's phone number: the ASCII digits, ten or eleven with a leading 1, among any
// separators; a digit of another script refuses the number, as it refuses a date of birth, since
// the pads and scanners never type one and the databases could never match it.
TEST(ValidatePhoneNumber, KeepsTenAsciiDigitsOrElevenWithALeadingOne) {
  struct Case {
    const char* phone;  // UTF-8
    std::optional<QString> want;
  };
  const Case cases[] = {
      {"(555) 123-4567", QStringLiteral("5551234567")},
      {"+1 555 123 4567", QStringLiteral("5551234567")},
      {"15551234567", QStringLiteral("5551234567")},
      {"5551234567", QStringLiteral("5551234567")},
      {"tel. 555.123.4567 (home)", QStringLiteral("5551234567")},
      {"555 123 4567 \xf0\x9f\x98\x80", QStringLiteral("5551234567")},  // an emoji is skipped like a letter
      {"\xef\xbc\x95\xef\xbc\x95\xef\xbc\x95\xef\xbc\x91\xef\xbc\x92\xef\xbc\x93\xef\xbc\x94\xef\xbc\x95\xef\xbc\x96"
       "\xef\xbc\x97",
       std::nullopt},  // full-width digits
      {"\xd9\xa1\xd9\xa5\xd9\xa5\xd9\xa5\xd9\xa1\xd9\xa2\xd9\xa3\xd9\xa4\xd9\xa5\xd9\xa6\xd9\xa7",
       std::nullopt},  // Arabic-Indic, eleven with a leading one
      {"\xf0\x9d\x9f\x93\xf0\x9d\x9f\x93\xf0\x9d\x9f\x93\xf0\x9d\x9f\x8f\xf0\x9d\x9f\x90\xf0\x9d\x9f\x91\xf0\x9d\x9f"
       "\x92\xf0\x9d\x9f\x93\xf0\x9d\x9f\x94\xf0\x9d\x9f\x95",
       std::nullopt},  // mathematical bold digits, outside the basic plane
      {"555123456\xd9\xa7", std::nullopt},  // nine ASCII digits and one Arabic-Indic seven
      {"555-1234", std::nullopt},
      {"25551234567", std::nullopt},  // eleven digits, not starting with 1
      {"555123456", std::nullopt},
      {"1-800-555-12345", std::nullopt},  // twelve
      {"555123456\xc2\xb2", std::nullopt},  // a superscript two is no decimal digit
      {"", std::nullopt},
      {"no digits", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phone);
    EXPECT_EQ(validate_phone_number(QString::fromUtf8(c.phone)), c.want);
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
