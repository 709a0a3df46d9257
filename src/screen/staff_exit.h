#pragma once
// StaffExit: the one way to leave the kiosk. A key chord (Ctrl+Shift+F12), pressed anywhere in
// the application, opens the staff PIN dialog; the right PIN emits exit_confirmed(), on which
// the main window ends the program. Without a usable PIN hash the chord does nothing. Wrong PINs
// are counted; after kWrongTriesBeforeLock of them the dialog is locked for kLockMs. Nothing
// about the PIN is logged. A child of the kiosk screen, which it uses only through ScreenWindows;
// its application-wide filter goes with it.

#include "screen/staff_pin_dialog.h"
#include "shell/staff_pin.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>

#include <optional>

class QEvent;
class QKeyEvent;

namespace kiosk {

class ScreenWindows;

class StaffExit : public QObject {
  Q_OBJECT

 public:
  static constexpr int kWrongTriesBeforeLock = 5;
  static constexpr int kLockMs = 60000;

  // A child of screen.dialog_parent(); `screen` must outlive it.
  explicit StaffExit(ScreenWindows& screen);
  ~StaffExit() override;
  Q_DISABLE_COPY_MOVE(StaffExit)

  // True for the chord: Ctrl+Shift+F12 and no other modifier (a first press, not a repeat).
  static bool is_chord(const QKeyEvent* event);

  // The stored hash from the deployment settings. Empty or not in the form kiosk-config writes:
  // the chord stays disabled, and one warning line says so (never the value).
  void set_pin_hash(const QString& stored);
  bool enabled() const { return hash_.has_value(); }

  // Test seam: the length of the lock after too many wrong PINs.
  void set_lock_ms(int lock_ms) { lock_ms_ = lock_ms; }

  // Runs the PIN dialog (what the chord does, once the key press has been handled). Returns at
  // once when the chord is disabled or the dialog is already open.
  void ask_for_pin();
  // Judges one typed PIN: counts wrong ones and locks after too many.
  PinAnswer check(const QString& pin);
  // Milliseconds left of the lock, 0 when not locked.
  int lock_left_ms() const;
  int wrong_tries() const { return wrong_tries_; }
  // Whether the PIN dialog is open now.
  bool dialog_open() const { return dialog_open_; }

 signals:
  // The right PIN was typed and every other window of the kiosk has been closed as cancelled.
  void exit_confirmed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ScreenWindows& screen_;
  std::optional<staff_pin::PinHash> hash_;
  int lock_ms_ = kLockMs;
  int wrong_tries_ = 0;
  QDeadlineTimer locked_until_;
  bool dialog_open_ = false;
};

}  // namespace kiosk
