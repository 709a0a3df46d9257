#include "support/window_keys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTest>

namespace kiosk::testing {
namespace {

// One clock for every WindowKeys, far ahead of the window system's own time stamps (which count
// from the start of the process), so that a key of the window system and one of a test never
// read as one burst.
quint64 clock_ms = 1'000'000'000;

int key_of(QChar c) {
  const char ascii = c.toUpper().toLatin1();
  return ascii == '-' ? Qt::Key_Minus : static_cast<int>(ascii);
}

}  // namespace

void WindowKeys::type(const QString& text, int gap_ms) {
  for (QChar c : text) {
    clock_ms += static_cast<quint64>(gap_ms);
    const bool shift = c.isUpper();
    if (shift) send(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, QString());
    const Qt::KeyboardModifiers modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
    send(QEvent::KeyPress, key_of(c), modifiers, QString(c));
    send(QEvent::KeyRelease, key_of(c), modifiers, QString(c));
    if (shift) send(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier, QString());
  }
}

void WindowKeys::press(Qt::Key key, int gap_ms) {
  clock_ms += static_cast<quint64>(gap_ms);
  const QString text = key == Qt::Key_Return ? QStringLiteral("\r") : key == Qt::Key_Backspace ? QStringLiteral("\b") : QString();
  send(QEvent::KeyPress, key, Qt::NoModifier, text);
  send(QEvent::KeyRelease, key, Qt::NoModifier, text);
}

void WindowKeys::pause(int ms) { clock_ms += static_cast<quint64>(ms); }

void WindowKeys::pause_for_real(int ms) { QTest::qWait(ms); }

void WindowKeys::send(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  if (!window_) return;
  QKeyEvent event(type, key, modifiers, text);
  event.setTimestamp(clock_ms);
  QCoreApplication::sendEvent(window_, &event);
}

}  // namespace kiosk::testing
