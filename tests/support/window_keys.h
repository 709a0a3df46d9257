#pragma once
// WindowKeys: keys delivered to a window as the window system delivers them, each with a time
// stamp of the test's own, so that the test says how far apart the keys were pressed and a busy
// machine cannot stretch or shrink the gaps. A burst is sent whole before the event loop turns
// again, as the keys of a scanner wait in the window system's queue; only pause_for_real() lets
// the screen's own timers run between keys.

#include <QPointer>
#include <QString>
#include <QWindow>

namespace kiosk::testing {

class WindowKeys {
 public:
  explicit WindowKeys(QWindow* window) : window_(window) {}

  // Presses and releases the key of every character of `text` (ASCII), `gap_ms` apart by their
  // time stamps, capitals with Shift.
  void type(const QString& text, int gap_ms);
  // Presses and releases `key` (Return, Backspace, ...) `gap_ms` after the key before.
  void press(Qt::Key key, int gap_ms);
  // Return right after the key before, as a scanner ends its burst.
  void enter() { press(Qt::Key_Return, kScannerGapMs); }
  // The time stamps jump by `ms`: the next key was pressed that much later.
  void pause(int ms);
  // Lets the event loop run for `ms` of real time (the screen's timers fire), while the time
  // stamps stand still: a screen too busy to take keys that were pressed one right after the
  // other.
  static void pause_for_real(int ms);

  // A keyboard-wedge scanner's pace.
  static constexpr int kScannerGapMs = 5;

 private:
  void send(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, const QString& text);
  QPointer<QWindow> window_;
};

}  // namespace kiosk::testing
