// The screen's texts as they are spoken: dates in words, no signs read out by name, each line a
// sentence; typed entries spelled one character at a time.
#include "screen/spoken_text.h"

#include <gtest/gtest.h>

namespace kiosk {
namespace {

// Each row passes the shown text through spoken_form with its language and its words for the
// date's typing form, and the whole result must match, pauses and final stop included.
TEST(SpokenForm, TurnsWhatIsShownIntoWhatIsHeard) {
  struct Case {
    const char* label;
    const char* shown;
    const char* language;
    const char* heard;
    // Rows that stop after `heard` get this default. The rows where the typing form is spoken in
    // other words give a fifth value, such as "ocho dígitos".
    const char* date_form_words = "eight digits";
  };
  // A date is put into words only if the calendar has it: 02/30/1990 has no such day, so its
  // numbers are heard with the slashes gone. The typing form counts only as a whole word, so one
  // extra letter at either end leaves it as it stands.
  const Case cases[] = {
      {"a date in words", "Date of Birth: 03/07/1985", "en", "Date of Birth: March 7, 1985."},
      {"a date in Spanish", "03/07/1985", "es", "7 de marzo de 1985."},
      {"a date in Chinese", "03/07/1985", "sch", "1985年3月7日."},
      {"a date shown twice is said once", "Date of Birth: 03/07/1985 (March 7, 1985)", "en",
       "Date of Birth: March 7, 1985."},
      {"no real date: its numbers", "02/30/1990", "en", "02 30 1990."},
      {"each line a sentence", "Customer checked in: Ana Diaz\nYour check-in number is 7.", "en",
       "Customer checked in: Ana Diaz. Your check-in number is 7."},
      {"dashes and ellipses as pauses", "Ready for pickup: 2 — at the counter\nOne moment, please…", "en",
       "Ready for pickup: 2, at the counter. One moment, please."},
      {"brackets as pauses", "Scan Barcode (or type) [here]", "en", "Scan Barcode, or type, here."},
      // The typing form of a date, which an engine would spell, in the words of the language.
      {"the date's typing form in words", "Please type your date of birth (MMDDYYYY) or pickup code.", "en",
       "Please type your date of birth, eight digits: month, day, year, or pickup code.",
       "eight digits: month, day, year"},
      {"the Spanish typing form", "Ingrese su fecha de nacimiento en el formato MMDDAAAA.", "es",
       "Ingrese su fecha de nacimiento en el formato ocho dígitos.", "ocho dígitos"},
      {"full-width brackets as pauses", "请输入您的出生日期（MMDDYYYY）或取药码。", "sch",
       "请输入您的出生日期, 八位数字, 或取药码。", "八位数字"},
      {"only the form itself", "MMDDYYYYY and XMMDDYYYY stay", "en", "MMDDYYYYY and XMMDDYYYY stay."},
      {"a Chinese sentence keeps its stop", "您的签到已完成。", "sch", "您的签到已完成。"},
      {"empty lines are dropped", "Error\n\n", "en", "Error."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The texts hold Chinese characters and accents and are decoded as UTF-8, while the language
    // codes are plain ASCII, for which Latin-1 is enough.
    EXPECT_EQ(spoken_form(QString::fromUtf8(c.shown), QString::fromLatin1(c.language), QString::fromUtf8(c.date_form_words)),
              QString::fromUtf8(c.heard));
  }
}

TEST(Spelled, SaysEachCharacterAlone) {
  // Only "Hyphen" gets a translation here and every other key comes back unchanged. So "guion"
  // shows that the name of a sign goes through the translator, and "Space" shows the key that is
  // asked for a blank.
  const auto translate = [](const QString& key) { return key == QLatin1String("Hyphen") ? QStringLiteral("guion") : key; };
  EXPECT_EQ(spelled(QStringLiteral("1990"), translate), QStringLiteral("1, 9, 9, 0"));
  EXPECT_EQ(spelled(QStringLiteral("1-42"), translate), QStringLiteral("1, guion, 4, 2"));
  EXPECT_EQ(spelled(QStringLiteral("A B"), translate), QStringLiteral("A, Space, B"));
  // QString compares null and empty as equal, so this row asks only that an empty entry yields no
  // text.
  EXPECT_EQ(spelled(QString(), translate), QString());
}

}  // namespace
}  // namespace kiosk
