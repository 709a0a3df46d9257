#pragma once
// ScreenWindows: what the staff exit, its PIN dialog and the small dialogs' controls use of the
// kiosk screen: the widget their windows belong to, the screen's texts, the dialog keypad's key,
// and the screen's register of modal windows (running one, closing every one a customer has
// open). The kiosk screen implements it and outlives everything that holds it.

#include "screen/modal_windows.h"

#include <QString>

class QDialog;
class QLineEdit;
class QWidget;

namespace kiosk {

class ScreenWindows {
 public:
  // The widget a dialog of the screen is a child of: the kiosk screen itself.
  virtual QWidget* dialog_parent() = 0;
  // The text of `key` in the current language; the key itself (and a warning line) on a miss.
  virtual QString translate(const QString& key) const = 0;
  // A key of a dialog keypad labelled `text` was pressed: edits `input_widget` and gives it the
  // focus. A null field is left alone.
  virtual void dialog_numpad_pressed(QLineEdit* input_widget, const QString& text) = 0;
  // Runs `dialog` modally over the dimmed page, registered with the screen's open windows, and
  // returns its result (QDialog::Rejected when the walk-away reset closed it or refused it).
  virtual int run_modal(QDialog& dialog, ModalWindows::OnIdle on_idle) = 0;
  // Closes every box and dialog the customer has open, as cancelled, so nothing is written.
  virtual void close_customer_windows() = 0;

 protected:
  ScreenWindows() = default;
  ~ScreenWindows() = default;  // never destroyed through this interface
  ScreenWindows(const ScreenWindows&) = default;
  ScreenWindows& operator=(const ScreenWindows&) = default;
};

}  // namespace kiosk
