#pragma once
// The controls that the kiosk's small dialogs share: the OK/Cancel button box with translated
// labels and the dialog keypad (a 4x3 grid of square keys that edit one field). Both are built
// into a dialog and owned by it through Qt parenting; they live exactly as long as the dialog.

#include <QString>
#include <QStringView>

class QBoxLayout;
class QDialog;
class QDialogButtonBox;
class QGridLayout;
class QLabel;
class QLineEdit;

namespace kiosk {

class ScreenWindows;

// The first nine keys of the dialog keypads, row by row; the last row is always "0", "Clear",
// "Back".
inline constexpr QStringView kPhoneKeypadDigits = u"789456123";
inline constexpr QStringView kAddressKeypadDigits = u"123456789";

// A standard OK/Cancel button box, child of `dialog`, its buttons relabelled with the translated
// "OK" and "Cancel". Nothing is connected: the caller decides what OK and Cancel do. OK becomes
// the dialog's default button when the dialog is shown (the button box makes its first accepting
// button the default), so Enter in a field presses it.
// The dialog's title as a heading inside it (object name "DialogHeading"), added to `layout`: the
// kiosk's dialogs have no title bar. Wraps like every text of a dialog.
QLabel* add_heading(QDialog* dialog, QBoxLayout* layout, const QString& title);

// An instruction in full-contrast text (object name "DialogInstruction"), added to `layout`.
// Unlike a field's placeholder it stays in view while the customer types.
QLabel* add_instruction(QDialog* dialog, QBoxLayout* layout, const QString& text);

QDialogButtonBox* create_ok_cancel_box(const ScreenWindows& screen, QDialog* dialog);

// The dialog keypad for `field`: `digits` (nine characters) fill the first three rows, then "0",
// the translated "Clear" and the translated "Back". Every key is `key_size` pixels high and as
// wide, or as wide as the widest word on a key needs, with the design's air beside it, in the
// style of `field`'s window; each calls screen.dialog_numpad_pressed(field, its own label).
// The keys are children of `field`'s window; the returned grid has no parent yet and goes into
// that window's layout. The connections end with `field`.
QGridLayout* create_dialog_keypad(ScreenWindows& screen, QLineEdit* field, QStringView digits, int key_size);

// What a dialog keypad key does to `input_widget` (what ScreenWindows::dialog_numpad_pressed
// does for each screen): the translated "Back" removes the last character, the translated "Clear"
// empties the field, any other label is appended; the field takes the focus. A null field is
// left alone.
void press_dialog_key(const ScreenWindows& screen, QLineEdit* input_widget, const QString& text);

}  // namespace kiosk
