/*
 * Turns screen text into text for a speech engine, and spells typed input one character at a time.
 * spoken_form depends on its order: dates are rewritten while their slashes and brackets can still
 * be matched, signs then become commas, surplus commas and blanks are merged, and each line left
 * is closed as a sentence.
 */
#include "screen/spoken_text.h"

#include "checkin/patient_format.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringList>

namespace kiosk {

QString spoken_form(const QString& shown, const QString& language, const QString& date_form_words) {
  static const QRegularExpression date(QStringLiteral(R"((\d{2})/(\d{2})/(\d{4})(\s*\(([^)]*)\))?)"));
  QString text;
  qsizetype from = 0;
  for (const QRegularExpressionMatch& match : date.globalMatch(shown)) {
    text += shown.mid(from, match.capturedStart() - from);
    // The captures are month, day, year, but QDate takes the year first: 03/07/1985 gives
    // QDate(1985, 3, 7).
    const QDate day(match.captured(3).toInt(), match.captured(1).toInt(), match.captured(2).toInt());
    if (!match.captured(5).isEmpty()) {
      text += match.captured(5);  // already written out beside the digits
    } else if (day.isValid()) {
      text += long_date(day, language);
    } else {
      // 02/30/1985 ends here as "02 30 1985".
      text += match.captured(1) + u' ' + match.captured(2) + u' ' + match.captured(3);
    }
    from = match.capturedEnd();
  }
  text += shown.mid(from);
  // Eight letters that an engine would spell out, or read as a word.
  static const QRegularExpression date_form(QStringLiteral(R"(\bMMDD(?:YYYY|AAAA)\b)"));
  text.replace(date_form, date_form_words);

  text.replace(QChar(0x2014), QStringLiteral(", "));  // em dash
  text.replace(QChar(0x2013), QStringLiteral(", "));  // en dash
  text.replace(QChar(0x2026), QStringLiteral("."));   // ellipsis
  static const QRegularExpression brackets(QStringLiteral(R"(\s*[()\[\]\x{FF08}\x{FF09}]\s*)"));  // also （ ）
  text.replace(brackets, QStringLiteral(", "));
  text.replace(u'/', u' ');
  // Matches blanks and tabs but not line breaks, which the split below needs. "Name (optional),
  // next" is "Name, optional, , next" by now and becomes "Name, optional, next".
  static const QRegularExpression pause(QStringLiteral(R"([ \t]*,[ \t,]*)"));
  text.replace(pause, QStringLiteral(", "));
  static const QRegularExpression blanks(QStringLiteral(R"([ \t]{2,})"));
  text.replace(blanks, QStringLiteral(" "));

  QStringList sentences;
  for (const QString& raw : text.split(u'\n')) {
    // A bracket closing the line has left a comma, which must go before the full stop is added.
    QString line = raw.trimmed();
    while (line.endsWith(u',')) line.chop(1);
    if (line.isEmpty()) continue;
    static const QRegularExpression ends(QStringLiteral(R"([.!?:;。！？：；]$)"));
    if (!ends.match(line).hasMatch()) line += u'.';
    sentences << line;
  }
  return sentences.join(u' ');
}

QString spelled(const QString& typed, const std::function<QString(const QString&)>& translate) {
  QStringList parts;
  // "1-2" gives "1", the translated "Hyphen" and "2"; empty input gives an empty string.
  for (const QChar c : typed) {
    if (c == u'-') {
      parts << translate(QStringLiteral("Hyphen"));
    } else if (c == u' ') {
      parts << translate(QStringLiteral("Space"));
    } else {
      parts << QString(c);
    }
  }
  return parts.join(QStringLiteral(", "));
}

}  // namespace kiosk
