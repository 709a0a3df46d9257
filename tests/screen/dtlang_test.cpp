// The shipped DTLang.json against the program: every key the program passes to translate() is
// in every language, with the same placeholders as its key; the key list below is checked
// against the sources in both directions, so neither can drift from the other.
#include "screen/translations.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace kiosk {
namespace {

const char* const kLanguages[] = {"en", "sch", "tch", "es"};

// Every key the program passes: the kiosk's design lists them, the two texts of a database that
// is slow or cannot be reached, the impossible date and the first-name check, the out-of-service
// page.
const QStringList kKeys = {
    "Language / 语言 / idioma:",
    "Welcome to Brindlow Drugs {0}",
    "Scan Barcode, Pickup Code, or Date Of Birth (MMDDYYYY)",
    "Submit",
    "Clear",
    "Number Pad",
    "Back",
    "Space",
    "Backspace",
    "Invalid barcode format",
    "The scanned barcode is for store {0} (ID: {1}), but you are currently at {2} (ID: {3}). Are you sure you want "
    "to proceed with check-in at this location?",
    "Store Mismatch",
    "Error",
    "Enter Birth Year",
    "4-digit birth year",
    "OK",
    "Cancel",
    "Invalid birth year. Please enter a 4-digit year.",
    "Enter Phone Number",
    "Last 4 digits of phone number",
    "Invalid phone number. Please enter the last 4 digits.",
    "New Customer?",
    "Are you new to this pharmacy?",
    "Yes",
    "No",
    "Enter Address Number",
    "Number in street address",
    "Customer not found. Please contact staff for assistance.",
    "New Customer Information",
    "First Name",
    "Last Name",
    "Phone Number",
    "New customer registration cancelled.",
    "Please enter both first and last name.",
    "Please enter a valid 10-digit phone number.",
    "Confirm Customer Information",
    "Name",
    "Date of Birth",
    "Check-in cancelled. Please try again or contact staff.",
    "Success",
    "New customer checked in: {0} {1}",
    "Customer checked in: {0} {1}",
    "Your check-in number is {0}.",
    "We could not finish your check-in. Please try again, or see the pharmacy staff.",
    "An unexpected error occurred. Please try again.",
    "The receipt printer is out of paper. Press OK to see your receipt on the screen, and show it at the pharmacy counter.",
    "The receipt printer is not working right now. Press OK to see your receipt on the screen, and show it at the "
    "pharmacy counter.",
    "Please have a seat; the pharmacy team will call your number.",
    "Please have a seat; the pharmacy team will call your name.",
    "Customer checked in",
    "Your prescriptions at this store:",
    "{0}: {1} — {2}",
    "No prescriptions are waiting for you right now.",
    "New prescriptions from your doctor: {0}",
    "We could not check for new prescriptions from your doctor. Please ask at the counter.",
    "Check-in Number",
    "none (please show this receipt at the counter)",
    "Ready for Pickup",
    "Billing",
    "Dispensing",
    "Filed Rx",
    "ready at the pharmacy counter now",
    "we are checking it with your insurance",
    "the pharmacist is preparing and checking it",
    "on file for later; ask us when you want it filled",
    "Is this you?",
    "Close",
    "Are you still there?",
    "Seconds left before the screen resets: {0}",
    "Continue",
    "Staff PIN",
    "Enter the staff PIN to close the kiosk.",
    "Wrong PIN. Please try again.",
    "Please enter the PIN using digits only.",
    "Too many wrong PINs. Please wait a minute and try again.",
    "One moment, please…",
    "We can't reach the pharmacy records right now. Please see the pharmacy staff.",
    "That date does not exist. Please enter your date of birth as MMDDYYYY.",
    "Enter First Name",
    "To confirm who you are, please enter your first name.",
    "We could not confirm who you are. Please see the pharmacy staff.",
    // The out-of-service page, and what staff read behind the PIN while it is up.
    "This kiosk is not available right now. Please see the pharmacy staff.",
    "Out of service",
    "The kiosk is out of service and tries again by itself. Cause: {0}",
    "Close the kiosk",
    "Keep trying",
    // What to do next, after a fixed text that stays as it is, and the store the kiosk does not know.
    "Please scan the barcode again, or type your date of birth (MMDDYYYY) or pickup code.",
    "To check in, please start again, or see the pharmacy staff.",
    "We could not find you with this barcode. Please type your date of birth (MMDDYYYY) or pickup code instead, or "
    "see the pharmacy staff.",
    "The scanned barcode is for a store this kiosk does not know (ID: {0}), but you are currently at {1} (ID: {2}). "
    "Are you sure you want to proceed with check-in at this location?",
    "This kiosk cannot look up barcodes from that store. Please type your date of birth (MMDDYYYY) or pickup code "
    "instead, or see the pharmacy staff.",
    // The audio guidance.
    "Audio",
    "Audio guidance",
    "Audio guidance is not available on this kiosk. Please ask the pharmacy staff for help.",
    "Audio guidance is on. Use the up and down arrow keys to move from one button or box to the next, "
    "and press Enter to choose. Press F1 to hear this again, and Escape to stop the voice. F2 makes the "
    "voice softer, and F3 makes it louder. F4 darkens the screen for privacy, and shows it again.",
    "Your check-in is complete. Audio guidance is now off. Thank you.",
    "Volume {0}",
    "This is the softest volume.",
    "This is the loudest volume.",
    "There is nothing to choose here.",
    "Entry box for your pickup code, or for your date of birth as eight digits: two for the month, two "
    "for the day and four for the year",
    "eight digits: two for the month, two for the day and four for the year",
    "text box",
    "selected for typing",
    "empty",
    "filled in",
    "it holds {0}",
    "button",
    "selected",
    "Hyphen",
    "The box is empty.",
    "{0} deleted",
    "The screen is showing again.",
    "The screen is dark now. Press F4 to show it again.",
    // The reading aids' switches on the home page.
    "Large text",
    "High contrast",
};

QString source_root() {
  const QString root = qEnvironmentVariable("KIOSK_SOURCE_DIR");
  return root.isEmpty() ? QStringLiteral(KIOSK_SOURCE_DIR_FALLBACK) : root;
}

// The placeholders of a text, sorted, each once ("{1}" before "{0}" counts the same).
QStringList placeholders(const QString& text) {
  static const QRegularExpression placeholder(QStringLiteral(R"(\{\d+\})"));
  QStringList found;
  for (const auto& match : placeholder.globalMatch(text)) found << match.captured();
  found.sort();
  found.removeDuplicates();
  return found;
}

// A C++ source text as the few tokens this check needs: identifiers, single punctuation
// characters and string literals (adjacent literals joined, as the compiler joins them).
// Comments, character literals and numbers are skipped; raw strings are read whole.
struct Token {
  enum Kind { Identifier, Punctuation, String } kind;
  QString text;
};

std::vector<Token> tokenize(const QString& source) {
  std::vector<Token> tokens;
  const qsizetype n = source.size();
  qsizetype i = 0;
  auto add_string = [&tokens](const QString& text) {
    if (!tokens.empty() && tokens.back().kind == Token::String) {
      tokens.back().text += text;
    } else {
      tokens.push_back({Token::String, text});
    }
  };
  while (i < n) {
    const QChar c = source[i];
    if (source.mid(i, 2) == QLatin1String("//")) {
      while (i < n && source[i] != u'\n') ++i;
    } else if (source.mid(i, 2) == QLatin1String("/*")) {
      const qsizetype end = source.indexOf(QLatin1String("*/"), i + 2);
      i = end < 0 ? n : end + 2;
    } else if (c == u'R' && i + 1 < n && source[i + 1] == u'"') {
      const qsizetype open = source.indexOf(u'(', i + 2);
      const QString close = u')' + source.mid(i + 2, open - i - 2) + u'"';
      const qsizetype end = source.indexOf(close, open + 1);
      add_string(source.mid(open + 1, end - open - 1));
      i = end < 0 ? n : end + close.size();
    } else if (c == u'"') {
      QString text;
      for (++i; i < n && source[i] != u'"'; ++i) {
        if (source[i] == u'\\' && i + 1 < n) {
          ++i;
          text += source[i] == u'n' ? QChar(u'\n') : source[i];
        } else {
          text += source[i];
        }
      }
      ++i;
      add_string(text);
    } else if (c == u'\'') {
      for (++i; i < n && source[i] != u'\''; ++i) {
        if (source[i] == u'\\') ++i;
      }
      ++i;
    } else if (c.isLetter() || c == u'_') {
      const qsizetype start = i;
      while (i < n && (source[i].isLetterOrNumber() || source[i] == u'_')) ++i;
      const QString word = source.mid(start, i - start);
      // An encoding prefix belongs to the literal that follows it.
      const bool prefix = (word == QLatin1String("u8") || word == QLatin1String("u") || word == QLatin1String("L") ||
                           word == QLatin1String("u8R") || word == QLatin1String("uR")) &&
                          i < n && source[i] == u'"';
      if (prefix && word.endsWith(u'R')) {
        --i;  // let the raw-string branch read it
      } else if (!prefix) {
        tokens.push_back({Token::Identifier, word});
      }
    } else if (c.isDigit()) {
      while (i < n && (source[i].isLetterOrNumber() || source[i] == u'.' || source[i] == u'\'')) ++i;
    } else if (c.isSpace()) {
      ++i;
    } else {
      tokens.push_back({Token::Punctuation, QString(c)});
      ++i;
    }
  }
  return tokens;
}

QStringList string_literals(const QString& source) {
  QStringList literals;
  for (const Token& token : tokenize(source)) {
    if (token.kind == Token::String) literals << token.text;
  }
  return literals;
}

// The string literals inside the parentheses of every translate(...) call.
QStringList translated_literals(const QString& source) {
  const std::vector<Token> tokens = tokenize(source);
  QStringList keys;
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (tokens[i].kind != Token::Identifier || tokens[i].text != QLatin1String("translate") ||
        tokens[i + 1].text != QLatin1String("(")) {
      continue;
    }
    int depth = 0;
    for (std::size_t j = i + 1; j < tokens.size(); ++j) {
      const Token& token = tokens[j];
      if (token.kind == Token::String) keys << token.text;
      if (token.kind != Token::Punctuation) continue;
      if (token.text == QLatin1String("(")) ++depth;
      if (token.text == QLatin1String(")") && --depth == 0) break;
    }
  }
  return keys;
}

struct Sources {
  QSet<QString> literals;
  QStringList translated;  // "key  (file)"
};

Sources read_sources() {
  Sources sources;
  QDirIterator files(source_root() + QStringLiteral("/src"), {"*.cpp", "*.h"}, QDir::Files,
                     QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QString path = files.next();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QString text = QString::fromUtf8(file.readAll());
    for (const QString& literal : string_literals(text)) sources.literals.insert(literal);
    for (const QString& key : translated_literals(text)) {
      sources.translated << key + QStringLiteral("  (") + path + QStringLiteral(")");
    }
  }
  return sources;
}

TEST(DtlangFile, HasEveryKeyInEveryLanguageWithItsPlaceholders) {
  const Translations table = read_translations(source_root() + QStringLiteral("/resources/DTLang.json"));
  ASSERT_EQ(table.size(), 4);
  for (const char* language : kLanguages) {
    SCOPED_TRACE(language);
    ASSERT_TRUE(table.contains(language));
    const auto& texts = table[language];
    for (const QString& key : kKeys) {
      SCOPED_TRACE(key.toStdString());
      ASSERT_TRUE(texts.contains(key));
      EXPECT_FALSE(texts[key].trimmed().isEmpty());
      EXPECT_EQ(placeholders(texts[key]), placeholders(key));
    }
    QStringList extra;
    for (auto it = texts.begin(); it != texts.end(); ++it) {
      if (!kKeys.contains(it.key())) extra << it.key();
    }
    EXPECT_EQ(extra, QStringList{});
    // A text that tells the customer which button to press names it as the button reads.
    for (const QString& key : kKeys) {
      if (key.contains(QLatin1String("Press OK"))) {
        EXPECT_TRUE(texts[key].contains(texts["OK"])) << key.toStdString();
      }
    }
    // Keys that share a keypad or a box are told apart by their texts.
    for (const auto& [a, b] : {std::pair{"Back", "Clear"}, {"Space", "Backspace"}, {"Yes", "No"}, {"OK", "Cancel"}}) {
      EXPECT_NE(texts[a], texts[b]) << a << " / " << b;
    }
  }
  // The four states are keyed by the counts' own names; English says them as a customer would.
  const QHash<QString, QString> english_states = {{"Ready for Pickup", "Ready for pickup"},
                                                  {"Billing", "Waiting on insurance"},
                                                  {"Dispensing", "Being prepared"},
                                                  {"Filed Rx", "On file"}};
  for (const QString& key : kKeys) EXPECT_EQ(table["en"][key], english_states.value(key, key));
}

TEST(DtlangFile, KeyListMatchesTheSources) {
  const Sources sources = read_sources();
  ASSERT_FALSE(sources.translated.isEmpty());
  for (const QString& where : sources.translated) {
    const QString key = where.left(where.lastIndexOf(QStringLiteral("  (")));
    EXPECT_TRUE(kKeys.contains(key)) << "translated but not in the list: " << where.toStdString();
  }
  for (const QString& key : kKeys) {
    EXPECT_TRUE(sources.literals.contains(key)) << "listed but no longer in the sources: " << key.toStdString();
  }
}

// The scanner above must see what it is meant to see.
TEST(DtlangFile, SourceScannerFindsTranslatedLiterals) {
  const QString source = QStringLiteral(
      "a = translate(QStringLiteral(\"Submit\"));\n"
      "b = kiosk.translate(flag ? QStringLiteral(\"Yes\") : QStringLiteral(\"No\"));\n"
      "c = fill_placeholders(translate(QStringLiteral(\"Welcome to \"\n    \"{0}\")), {name});\n"
      "d = translate(QString::fromUtf8(form.title_key));\n"
      "e = \"say \\\"hi\\\"\"; // translate(\"not code\")\n"
      "f = R\"(raw \"quoted\" text)\"; g = '\"'; h = translate(QStringLiteral(\"Clear\"));\n");
  EXPECT_EQ(translated_literals(source), (QStringList{"Submit", "Yes", "No", "Welcome to {0}", "Clear"}));
  EXPECT_TRUE(string_literals(source).contains("say \"hi\""));
  EXPECT_TRUE(string_literals(source).contains("raw \"quoted\" text"));
}

}  // namespace
}  // namespace kiosk
