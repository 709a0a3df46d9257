// The translation table on real files: what loads, what is refused (and how it is logged), the
// lookup with its warning, and the placeholder filler every caller uses.
#include "screen/translations.h"
#include "support/log_capture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kiosk {
namespace {

using testing::LogCapture;

// Every test gets its own temporary directory, removed with the fixture, so no translation file is
// left over from another test.
class TranslationFile : public ::testing::Test {
 protected:
  // Every call writes the same path, and Truncate drops what the previous row left there. The
  // QFile closes when the function returns, so the bytes are on disk before the caller reads them.
  // The check is EXPECT because ASSERT cannot be used in a function that returns a value.
  QString write(const QByteArray& bytes) {
    const QString path = dir.filePath(QStringLiteral("DTLang.json"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    return path;
  }
  QTemporaryDir dir;
  LogCapture log;
};

// The number of languages alone cannot tell a refusal from an empty but valid file, since both
// give 0. The log line decides: "{}" must report success.
TEST_F(TranslationFile, LoadsOrRefusesWithOneLine) {
  struct Case {
    const char* name;
    QByteArray bytes;
    // The missing file needs its own mark because its `bytes` are as empty as those of the "empty
    // file" row, which does get written.
    int languages;     // -1: no file at all
    const char* line;  // exact line, or the start of an error line when it ends in ": "
  };
  // One bad entry refuses the whole file: where 'es' is a string, the valid 'en' beside it is not
  // kept either and the table has 0 languages.
  const Case cases[] = {
      {"two languages", R"({"en": {"Submit": "Submit"}, "es": {"Submit": "Enviar"}})", 2,
       "INFO - Translations loaded successfully"},
      {"empty object", "{}", 0, "INFO - Translations loaded successfully"},
      {"byte-order mark", "\xEF\xBB\xBF{\"en\": {}}", 0,
       "ERROR - Error loading translations: the file begins with a UTF-8 byte-order mark"},
      {"not UTF-8", "{\"en\": {\"Submit\": \"\xFF\xFE\"}}", 0,
       "ERROR - Error loading translations: the file is not valid UTF-8"},
      {"not JSON", "{\"en\": {", 0, "ERROR - Error loading translations: "},
      {"empty file", "", 0, "ERROR - Error loading translations: "},
      {"top level an array", R"([{"en": {}}])", 0, "ERROR - Error loading translations: the top level is not an object"},
      {"language not an object", R"({"en": {"Submit": "Submit"}, "es": "Enviar"})", 0,
       "ERROR - Error loading translations: language 'es' is not an object"},
      {"text not a string", R"({"en": {"Submit": 5}})", 0,
       "ERROR - Error loading translations: the text of 'Submit' in language 'en' is not a string"},
      {"no file", {}, -1, "ERROR - Error loading translations: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the lines of earlier rows would add up and the count of exactly one line below
    // would fail from the second row on.
    log.clear();
    const QString path = c.languages < 0 ? dir.filePath(QStringLiteral("absent.json")) : write(c.bytes);
    const Translations table = read_translations(path);
    // The -1 of the missing file becomes 0 here, as a file that cannot be read gives an empty
    // table.
    EXPECT_EQ(table.size(), std::max(c.languages, 0));
    const QStringList lines = log.lines();
    // ASSERT, since lines[0] is read next and an empty list has no such element. A failure here
    // ends the test, and later rows do not run.
    ASSERT_EQ(lines.size(), 1);
    const QString want = QString::fromUtf8(c.line);
    // Rows ending in ": " fix only the start of the line and leave the wording of the cause open,
    // but the length check still demands some cause.
    if (want.endsWith(QStringLiteral(": "))) {
      EXPECT_TRUE(lines[0].startsWith(want)) << lines[0].toStdString();
      EXPECT_GT(lines[0].size(), want.size());  // a description follows
    } else {
      EXPECT_EQ(lines[0], want);
    }
  }
}

// Each of the two characters takes three bytes in UTF-8, so a reader that took bytes for
// characters would give six and fail the comparison.
TEST_F(TranslationFile, TextsAreReadAsUtf8) {
  const Translations table = read_translations(write(QByteArray(R"({"sch": {"Submit": "提交"}})")));
  EXPECT_EQ(table.value("sch").value("Submit"), QString::fromUtf8("提交"));
}

TEST(Lookup, GivesTheTextOrTheEnglishTextWithAWarning) {
  // "dobMonth" is the telling key, because its English text differs from the key itself. For
  // "Submit" and "Clear" the two are equal, so those rows could not show which of them came back.
  const Translations table = {{"en", {{"Submit", "Submit"}, {"Clear", "Clear"}, {"dobMonth", "Date of Birth"}}},
                              {"es", {{"Submit", "Enviar"}}}};
  struct Case {
    const char* language;
    const char* key;
    QString want;
    bool warns;
  };
  const Case cases[] = {
      {"es", "Submit", "Enviar", false},
      {"en", "Submit", "Submit", false},
      {"es", "Clear", "Clear", true},  // the English text
      {"es", "dobMonth", "Date of Birth", true},  // the English text, never the key
      {"xx", "dobMonth", "Date of Birth", true},
      {"xx", "Submit", "Submit", true},
      {"es", "Nowhere", "Nowhere", true},  // English lacks it too: the key
      {"en", "", "", true},
  };
  LogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + "/" + c.key);
    log.clear();
    EXPECT_EQ(lookup_translation(table, c.language, c.key), c.want);
    // The warning names the language that was asked for, not the one that supplied the text:
    // "Clear" in "es" returns the English text and logs 'Clear' with language es. Rows that do not
    // warn must log nothing at all.
    const QStringList want_lines =
        c.warns ? QStringList{QStringLiteral("WARNING - Translation not found for key: '%1' in language: %2")
                                  .arg(QString::fromUtf8(c.key), QString::fromUtf8(c.language))}
                : QStringList{};
    EXPECT_EQ(log.lines(), want_lines);
  }
  log.clear();
  // With an empty table there is no English to fall back on, so the key comes back, with the same
  // warning.
  EXPECT_EQ(lookup_translation({}, "en", "Submit"), "Submit");
  EXPECT_EQ(log.lines(), QStringList{"WARNING - Translation not found for key: 'Submit' in language: en"});
}

// A configured language the table lacks starts the kiosk in English, with one warning; an empty
// table, quietly.
TEST(StartingLanguage, IsTheConfiguredCodeOrEnglishWithOneWarning) {
  // The table is keyed by code, so "es" is found while the word "spanish" is not, and that falls
  // back to "en".
  const Translations table = {{"en", {{"Submit", "Submit"}}}, {"es", {{"Submit", "Enviar"}}}};
  LogCapture log;
  EXPECT_EQ(starting_language(table, "es"), "es");
  EXPECT_EQ(log.lines(), QStringList{});
  EXPECT_EQ(starting_language(table, "spanish"), "en");
  EXPECT_EQ(log.lines(), QStringList{"WARNING - Unknown default_language 'spanish': the kiosk starts in English"});
  // An empty table is a file that did not load, its cause already logged: nothing more is said.
  log.clear();
  EXPECT_EQ(starting_language({}, "es"), "en");
  EXPECT_EQ(log.lines(), QStringList{});
}

// Doubled braces stand for one literal brace, and a piece that cannot be filled stays in the text
// while the others are still filled: "{x} and {0}" with "a" gives "{x} and a".
TEST(FillPlaceholders, FillsWhatItCanAndLeavesTheRest) {
  struct Case {
    QString text;
    QStringList values;
    QString want;
    // This is the exact piece as written in the text: "{2}" when only two values are given, or a
    // single brace when it has no partner.
    QString unfilled;  // the piece named in the warning, empty when none
  };
  const Case cases[] = {
      {"{0} {1}", {"Ann", "Lee"}, "Ann Lee", {}},
      {"{1}, {0}", {"Ann", "Lee"}, "Lee, Ann", {}},
      {"{0} {0}", {"Ann"}, "Ann Ann", {}},
      {"only {1}", {"Ann", "Lee"}, "only Lee", {}},
      {"no placeholder", {"Ann"}, "no placeholder", {}},
      {"{{0}} is {0}", {"x"}, "{0} is x", {}},
      {"{{}}", {}, "{}", {}},
      {QString::fromUtf8("门店 {0}（编号：{1}）"), {"Oak", "7"}, QString::fromUtf8("门店 Oak（编号：7）"), {}},
      {"{0}-{1}", {"{1}", "x"}, "{1}-x", {}},  // a value is never filled itself
      {"{2}", {"a", "b"}, "{2}", "{2}"},
      {"{x} and {0}", {"a"}, "{x} and a", "{x}"},
      {"{} and {0}", {"a"}, "{} and a", "{}"},
      {"a { b {0}", {"c"}, "a { b c", "{"},
      {"a } b", {}, "a } b", "}"},
      {"{0", {"a"}, "{0", "{"},
      {"{0:>5}", {"a"}, "{0:>5}", "{0:>5}"},
  };
  LogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    log.clear();
    EXPECT_EQ(fill_placeholders(c.text, c.values), c.want);
    // The warning quotes the text as it was before filling, so the row "{x} and {0}" expects '{x}'
    // followed by "{x} and {0}", not "{x} and a".
    const QStringList want_lines =
        c.unfilled.isEmpty()
            ? QStringList{}
            : QStringList{QStringLiteral("WARNING - Placeholder could not be filled: '%1' in text: %2").arg(c.unfilled, c.text)};
    // Comparing the whole list also catches a second warning for the same text.
    EXPECT_EQ(log.lines(), want_lines);
  }
}

}  // namespace
}  // namespace kiosk
