#pragma once
// The on-screen keys (the home page's number pad, the dialog keypads, the registration keyboard)
// type as a keyboard does: every press is a key event delivered to its field, so the field's
// maximum length and validator judge it exactly as they judge a typed key. Plain functions over a
// field that the caller owns.

#include <QString>

class QLineEdit;

namespace kiosk {

// Where a key's text goes: at the field's cursor (the keyboard), or after the field's text
// whatever the cursor (the number pads).
enum class KeyAt { cursor, end };

// Types `text` (one key's label) into `field` as the key press and release of a keyboard. True
// when the field took it; false when it refused it (full, or not allowed by its validator), when
// `text` is empty or `field` is null.
bool type_key(QLineEdit* field, const QString& text, KeyAt at = KeyAt::cursor);

// Presses Backspace in `field` (at its cursor, or at the end of its text): one character goes,
// a surrogate pair whole. Nothing happens on an empty field or a null one.
void press_backspace(QLineEdit* field, KeyAt at = KeyAt::cursor);

}  // namespace kiosk
