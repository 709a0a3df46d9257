/*
 * One left-to-right pass builds the result and never rescans what it has inserted, so braces
 * inside a value stay literal.
 */
#include "shell/placeholder_text.h"

#include "shell/log.h"

namespace kiosk {

QString fill_placeholders(const QString& text, const QStringList& values) {
  QString filled;
  filled.reserve(text.size());
  const auto cannot_fill = [&text](const QString& piece) {
    log::warning(QStringLiteral("Placeholder could not be filled: '") + piece + QStringLiteral("' in text: ") + text);
  };
  const qsizetype length = text.size();
  qsizetype i = 0;
  while (i < length) {
    const QChar c = text[i];
    if (c == u'}') {
      // Pairs are taken from the left: in "{0}}}" the first closing brace ends the placeholder and
      // the other two give one literal brace.
      if (i + 1 < length && text[i + 1] == u'}') {
        filled += u'}';
        i += 2;
      } else {
        cannot_fill(QStringLiteral("}"));
        filled += c;
        ++i;
      }
      continue;
    }
    if (c != u'{') {
      filled += c;
      ++i;
      continue;
    }
    if (i + 1 < length && text[i + 1] == u'{') {
      filled += u'{';
      i += 2;
      continue;
    }
    const qsizetype close = text.indexOf(u'}', i + 1);
    const qsizetype next_open = text.indexOf(u'{', i + 1);
    // Another opening brace before the close means this one stands alone: "{a{0}" keeps "{a" and
    // still fills "{0}".
    if (close < 0 || (next_open >= 0 && next_open < close)) {
      // A lone opening brace: keep it and go on with what follows it.
      cannot_fill(QStringLiteral("{"));
      filled += c;
      ++i;
      continue;
    }
    const QString piece = text.mid(i, close - i + 1);
    const QStringView number = QStringView(text).mid(i + 1, close - i - 1);
    // Three digits at most keep toInt far from overflow; "{007}" reads values[7], while "{}" and
    // "{-1}" get index -1 and stay as written.
    bool is_number = !number.isEmpty() && number.size() <= 3;
    for (const QChar digit : number) is_number = is_number && digit >= u'0' && digit <= u'9';
    const int index = is_number ? number.toInt() : -1;
    if (index >= 0 && index < values.size()) {
      filled += values[index];
    } else {
      cannot_fill(piece);
      filled += piece;
    }
    i = close + 1;
  }
  return filled;
}

}  // namespace kiosk
