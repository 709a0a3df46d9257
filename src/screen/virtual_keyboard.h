#pragma once
// The on-screen keyboard of the new-customer dialog: digits, capital letters, the letters of
// Spanish names (Ñ and the accented vowels), apostrophe and hyphen, Space and Backspace. Its keys
// type into the kiosk's current input target at that field's cursor, within the field's limit.
// The keys belong to the dialog whose layout takes the keyboard.

#include <QString>

class QObject;
class QVBoxLayout;

namespace kiosk {

class CheckInKiosk;

// The keyboard's rows, without a parent yet: adding it to a dialog's layout reparents its keys.
// Each key's connection ends with `context` (the dialog). `kiosk` must outlive the keys.
QVBoxLayout* create_virtual_keyboard(CheckInKiosk& kiosk, QObject* context);

// One key pressed: the translated "Backspace" removes the character before the cursor, the
// translated "Space" types a blank, any other label types itself, unless the field is full.
void virtual_keyboard_pressed(CheckInKiosk& kiosk, const QString& label);

}  // namespace kiosk
