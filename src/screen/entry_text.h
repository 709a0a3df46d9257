#pragma once
// The rules for what a customer types: which entries count as digits, and what one press of a
// delete key ("Back", "Backspace") removes. Plain functions over values; no state.

#include <QString>
#include <QStringView>

namespace kiosk {

// True for the ASCII digits '0' to '9' only. The databases compare digit text, so other
// scripts' digits never count as digits here.
constexpr bool is_ascii_digit(QChar c) { return c >= u'0' && c <= u'9'; }

// True when `text` is exactly `length` characters and each is an ASCII digit: a date or digits
// typed in another script are refused rather than sent, where they could never match.
bool is_ascii_digits(QStringView text, qsizetype length);

// Removes the one character that ends at `position` in `text` and gives the position where it
// began. A surrogate pair is one character, so no half of it is ever left behind. Nothing is
// removed at position 0 or outside the text; the position given back is then `position` clamped
// to the text.
qsizetype remove_character_before(QString& text, qsizetype position);

}  // namespace kiosk
