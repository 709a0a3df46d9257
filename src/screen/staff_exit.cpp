#include "screen/staff_exit.h"

#include "screen/modal_windows.h"
#include "screen/screen_windows.h"
#include "shell/log.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <algorithm>

namespace kiosk {

StaffExit::StaffExit(ScreenWindows& screen) : QObject(screen.dialog_parent()), screen_(screen) {
  if (QCoreApplication* application = QCoreApplication::instance()) application->installEventFilter(this);
}

StaffExit::~StaffExit() {
  if (QCoreApplication* application = QCoreApplication::instance()) application->removeEventFilter(this);
}

bool StaffExit::is_chord(const QKeyEvent* event) {
  constexpr Qt::KeyboardModifiers kRelevant = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier;
  return event->type() == QEvent::KeyPress && !event->isAutoRepeat() && event->key() == Qt::Key_F12 &&
         (event->modifiers() & kRelevant) == (Qt::ControlModifier | Qt::ShiftModifier);
}

void StaffExit::set_pin_hash(const QString& stored) {
  hash_.reset();
  if (stored.trimmed().isEmpty()) {
    log::warning("No staff PIN is configured (staff_pin_hash): the staff exit chord is disabled");
    return;
  }
  hash_ = staff_pin::parse_hash(stored);
  if (!hash_) {
    log::warning("The staff PIN hash (staff_pin_hash) is not one kiosk-config pin-hash writes: the staff exit "
                 "chord is disabled");
  }
}

bool StaffExit::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && is_chord(static_cast<QKeyEvent*>(event))) {
    if (!enabled()) return false;
    // Taken here, so the widget with the focus never sees it; the dialog opens once this key
    // press has been handled, not inside its delivery.
    QMetaObject::invokeMethod(this, &StaffExit::ask_for_pin, Qt::QueuedConnection);
    return true;
  }
  return QObject::eventFilter(watched, event);
}

void StaffExit::ask_for_pin() {
  if (!enabled() || dialog_open_) return;
  dialog_open_ = true;
  log::info("Staff exit chord: asking for the staff PIN");
  StaffPinDialog dialog(
      screen_, [this](const QString& pin) { return check(pin); }, [this] { return lock_left_ms(); });
  // Left idle, it closes without asking whether anyone is still there.
  const int result = screen_.run_modal(dialog, ModalWindows::OnIdle::close);
  dialog_open_ = false;
  if (result != QDialog::Accepted) return;
  log::info("Staff exit confirmed: the kiosk is closing");
  // Whatever a customer had open ends as cancelled, so nothing is written on the way out.
  screen_.close_customer_windows();
  emit exit_confirmed();
}

int StaffExit::lock_left_ms() const {
  if (locked_until_.isForever() || locked_until_.hasExpired()) return 0;
  return static_cast<int>(locked_until_.remainingTime());
}

PinAnswer StaffExit::check(const QString& pin) {
  if (lock_left_ms() > 0) return PinAnswer::locked;
  if (pin.isEmpty() || std::any_of(pin.begin(), pin.end(), [](QChar c) { return c < u'0' || c > u'9'; })) {
    return PinAnswer::refused;
  }
  // Digits of the wrong length are a wrong PIN like any other: they count.
  if (hash_ && staff_pin::matches(*hash_, pin)) {
    wrong_tries_ = 0;
    return PinAnswer::accepted;
  }
  if (++wrong_tries_ < kWrongTriesBeforeLock) return PinAnswer::wrong;
  wrong_tries_ = 0;
  locked_until_.setRemainingTime(lock_ms_);
  log::warning(QStringLiteral("Staff exit locked for %1 seconds after %2 wrong PINs")
                   .arg(lock_ms_ / 1000)
                   .arg(kWrongTriesBeforeLock));
  return PinAnswer::locked;
}

}  // namespace kiosk
