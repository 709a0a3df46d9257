// Values from outside as the kiosk shows them: nothing in a value may turn, break or pile up the
// text around it, and everything a name is written with stays.
#include "shell/shown_text.h"

#include <gtest/gtest.h>

namespace kiosk {
namespace {

// Three rules are at work: direction controls are dropped, line breaks and tabs become spaces, and
// combining marks stay up to kMostMarksPerCharacter on one character. Markup comes back unchanged,
// so shown_text does not escape it and a caller must not have its result read as rich text.
TEST(ShownText, KeepsNamesAndDisarmsWhatCouldChangeTheTextAroundThem) {
  const QString acute(QChar(0x0301));
  struct Case {
    const char* label;
    QString value;
    QString want;
  };
  // Replacement is one for one: in "A\r\nB\tC" the carriage return and the line feed each become a
  // space, leaving two after A. A mark needs a character to sit on, so one at the start or after a
  // replaced line break is dropped. Letters beyond the basic plane take two QChars in a QString,
  // and both must survive together.
  const Case cases[] = {
      {"a plain name", "Ana", "Ana"},
      {"markup is text", "<b>Ana</b> &amp;", "<b>Ana</b> &amp;"},
      {"right-to-left override", QString::fromUtf8("Ana\u202E0891/50/10"), "Ana0891/50/10"},
      {"embeddings and pop", QString::fromUtf8("\u202Aa\u202Bb\u202Cc\u202Dd"), "abcd"},
      {"isolates", QString::fromUtf8("a\u2066b\u2067c\u2068d\u2069e"), "abcde"},
      {"a lone pop of an isolate", QString::fromUtf8("Ana\u2069\u202Ex"), "Anax"},
      {"direction marks", QString::fromUtf8("a\u200Eb\u200Fc\u061Cd"), "abcd"},
      {"a line break", "Ana\nReason: kiosk checkin", "Ana Reason: kiosk checkin"},
      {"carriage return and tab", "A\r\nB\tC", "A  B C"},
      {"line and paragraph separators", QString::fromUtf8("a\u2028b\u2029c\u0085d"), "a b c d"},
      {"accents written as marks", "Jose" + acute + " Nun" + QChar(0x0303) + "ez",
       "Jose" + acute + " Nun" + QChar(0x0303) + "ez"},
      {"precomposed accents", QString::fromUtf8("JOSÉ NÚÑEZ"), QString::fromUtf8("JOSÉ NÚÑEZ")},
      {"two marks on one letter", QString::fromUtf8("Nguye\u0302\u0303n"), QString::fromUtf8("Nguye\u0302\u0303n")},
      {"a stack of marks", "e" + acute.repeated(9) + "x", "e" + acute.repeated(kMostMarksPerCharacter) + "x"},
      {"marks with nothing under them", acute + acute + "Ana", "Ana"},
      {"a mark after a line break", "A\n" + acute + "B", "A B"},
      {"right-to-left letters stay", QString::fromUtf8("שרה כהן"), QString::fromUtf8("שרה כהן")},
      {"Chinese", QString::fromUtf8("王小明"), QString::fromUtf8("王小明")},
      {"beyond the basic plane", QString::fromUtf8("𝒜na 𠀀"), QString::fromUtf8("𝒜na 𠀀")},
      {"fifty characters", QString(50, u'W'), QString(50, u'W')},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(shown_text(c.value), c.want);
  }
}

}  // namespace
}  // namespace kiosk
