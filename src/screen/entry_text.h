#pragma once
// The rules for what a customer types: which entries count as digits, and what one press of a
// delete key ("Back", "Backspace") removes. Plain functions over values; no state.
//
// One digit rule for every typed entry (date of birth, birth year, phone digits, the new
// customer's phone number): the ASCII digits '0' to '9' and nothing else. The kiosk's own pads
// and a barcode scanner type only these, and the databases compare digit text, so a digit of
// another script could never match; it is refused where it is typed rather than sent.

#include <QString>
#include <QStringView>

#include <optional>

namespace kiosk {

// True for the ASCII digits '0' to '9' only: the one test of a digit behind every rule below.
constexpr bool is_ascii_digit(QChar c) { return c >= u'0' && c <= u'9'; }

// True when `text` is exactly `length` characters and each is an ASCII digit: a date or digits
// typed in another script are refused rather than sent, where they could never match.
bool is_ascii_digits(QStringView text, qsizetype length);

// The phone number a new customer typed as its ten digits, or nullopt. Characters other than
// digits are skipped ("(555) 123-4567"); eleven digits starting with the country code 1 give
// the last ten; any other count of digits, or a digit of another script, gives nullopt.
std::optional<QString> validate_phone_number(QStringView phone);

// Removes the one character that ends at `position` in `text` and gives the position where it
// began. A surrogate pair is one character, so no half of it is ever left behind. Nothing is
// removed at position 0 or outside the text; the position given back is then `position` clamped
// to the text.
qsizetype remove_character_before(QString& text, qsizetype position);

}  // namespace kiosk
