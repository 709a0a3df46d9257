#include "screen/entry_text.h"

#include <QList>

#include <algorithm>

namespace kiosk {

bool is_ascii_digits(QStringView text, qsizetype length) {
  if (text.size() != length) return false;
  return std::all_of(text.begin(), text.end(), is_ascii_digit);
}

std::optional<QString> validate_phone_number(QStringView phone) {
  QString digits;
  // By code point, so that a digit outside the basic plane is seen whole.
  const QList<uint> code_points = phone.toUcs4();
  for (const char32_t c : code_points) {
    if (c < 0x80 && is_ascii_digit(QChar(static_cast<char16_t>(c)))) {
      digits += QChar(static_cast<char16_t>(c));
    } else if (QChar::isDigit(c)) {
      return std::nullopt;  // a digit of another script is no separator to skip
    }
  }
  if (digits.size() == 10) return digits;
  if (digits.size() == 11 && digits.front() == u'1') return digits.mid(1);
  return std::nullopt;
}

qsizetype remove_character_before(QString& text, qsizetype position) {
  position = std::clamp<qsizetype>(position, 0, text.size());
  if (position == 0) return 0;
  const bool pair =
      position >= 2 && text[position - 1].isLowSurrogate() && text[position - 2].isHighSurrogate();
  const qsizetype width = pair ? 2 : 1;
  text.remove(position - width, width);
  return position - width;
}

}  // namespace kiosk
