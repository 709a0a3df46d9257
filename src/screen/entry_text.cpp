#include "screen/entry_text.h"

#include <algorithm>

namespace kiosk {

bool is_ascii_digits(QStringView text, qsizetype length) {
  if (text.size() != length) return false;
  return std::all_of(text.begin(), text.end(), is_ascii_digit);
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
