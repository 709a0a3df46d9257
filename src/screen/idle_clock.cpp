/*
 * Runs a single-shot timer that each press seen by the application-wide event filter starts over,
 * and whose timeout is passed on as elapsed(). Outside the span from start() to the timeout or
 * stop(), presses still emit activity() but leave the timer alone.
 */
#include "screen/idle_clock.h"

#include <QCoreApplication>
#include <QEvent>

namespace kiosk {

IdleClock::IdleClock(QObject* parent) : QObject(parent) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &IdleClock::elapsed);
  if (QCoreApplication* application = QCoreApplication::instance()) application->installEventFilter(this);
}

IdleClock::~IdleClock() {
  if (QCoreApplication* application = QCoreApplication::instance()) application->removeEventFilter(this);
}

void IdleClock::start(int interval_ms) { timer_.start(interval_ms); }

void IdleClock::stop() { timer_.stop(); }

bool IdleClock::is_activity(const QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
      return true;
    default:
      return false;
  }
}

bool IdleClock::eventFilter(QObject* watched, QEvent* event) {
  if (is_activity(event)) {
    // Restarted with the interval in force, so a customer who keeps typing is never cut off.
    if (timer_.isActive()) timer_.start();
    emit activity();
  }
  // The base filter returns false, so the event is only observed and still goes on to its
  // receiver.
  return QObject::eventFilter(watched, event);
}

}  // namespace kiosk
