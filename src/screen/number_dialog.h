#pragma once
// The one-field number dialogs of the identification paths (birth year, phone digits, address
// number): a heading, an instruction, the field and a keypad, below the input group. Each dialog
// lives on the stack of ask_for_number and is gone once it closes.

#include <QString>
#include <QStringView>

#include <optional>

namespace kiosk {

class CheckInKiosk;

struct NumberDialog {
  const char* title_key;
  const char* placeholder_key;
  QStringView keypad_digits;
  int key_size;
  // The birth-year field becomes the number-pad target while its dialog is open; the other two
  // dialogs write only through their own keypad.
  bool takes_numpad_target;
};

// Runs one of the dialogs modally. Gives the field's text, trimmed, on OK, and nothing on
// Cancel, Escape or closing.
std::optional<QString> ask_for_number(CheckInKiosk& kiosk, const NumberDialog& form);

}  // namespace kiosk
