#include "shell/shown_text.h"

#include <QChar>
#include <QList>

namespace kiosk {
namespace {

bool is_bidi_control(char32_t c) {
  return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F || c == 0x061C;
}

bool is_line_break_or_control(char32_t c) {
  return QChar::category(c) == QChar::Other_Control || c == 0x2028 || c == 0x2029;
}

// The marks that stack on the character before them; spacing marks take room of their own.
bool is_stacking_mark(char32_t c) {
  const QChar::Category category = QChar::category(c);
  return category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing;
}

}  // namespace

QString shown_text(QStringView value) {
  const QList<uint> characters = value.toUcs4();
  QList<uint> shown;
  shown.reserve(characters.size());
  int marks = 0;
  bool after_character = false;
  for (const uint c : characters) {
    if (is_bidi_control(c)) continue;
    if (is_stacking_mark(c)) {
      if (!after_character || marks == kMostMarksPerCharacter) continue;
      ++marks;
      shown.push_back(c);
      continue;
    }
    marks = 0;
    if (is_line_break_or_control(c)) {
      shown.push_back(u' ');
      after_character = false;  // a mark after a blank would sit on the kiosk's own text
      continue;
    }
    shown.push_back(c);
    after_character = true;
  }
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(shown.constData()), shown.size());
}

}  // namespace kiosk
