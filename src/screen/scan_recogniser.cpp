#include "screen/scan_recogniser.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace kiosk {
namespace {

bool is_enter(const QKeyEvent* event) {
  const bool key = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  return key && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Scanners type capitals with Shift, like a keyboard: a modifier on its own ends nothing.
bool is_modifier(int key) {
  switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_CapsLock:
      return true;
    default:
      return false;
  }
}

bool is_printable(const QString& text) {
  return !text.isEmpty() && std::none_of(text.begin(), text.end(), [](QChar c) {
    return c.category() == QChar::Other_Control;
  });
}

}  // namespace

ScanRecogniser::ScanRecogniser(QObject* parent) : QObject(parent) {
  pause_.setSingleShot(true);
  pause_.setInterval(kScanKeyGapMs);
  // Nothing followed in time: whatever was held was a person's typing.
  connect(&pause_, &QTimer::timeout, this, &ScanRecogniser::pause_ended);
  if (QCoreApplication* application = QCoreApplication::instance()) application->installEventFilter(this);
}

ScanRecogniser::~ScanRecogniser() {
  if (QCoreApplication* application = QCoreApplication::instance()) application->removeEventFilter(this);
}

bool ScanRecogniser::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (replaying_ || (type != QEvent::KeyPress && type != QEvent::KeyRelease) || !watched->isWindowType()) {
    return QObject::eventFilter(watched, event);
  }
  // Only the window's sighting of a key is judged: Qt hands the same key on to the focus widget
  // and its parents, and each of those passes through this filter again.
  auto* window = static_cast<QWindow*>(watched);
  const auto* key = static_cast<const QKeyEvent*>(event);

  if (type == QEvent::KeyRelease) {
    if (swallowed_enter_ != 0 && key->key() == swallowed_enter_ && !key->isAutoRepeat()) {
      swallowed_enter_ = 0;
      return true;
    }
    if (held_.empty()) return false;
    hold(window, key);  // after its press, where it belongs
    return true;
  }

  // A key held down repeats at a scanner's pace; only a person does that.
  if (key->isAutoRepeat()) {
    release_held();
    return false;
  }
  if (is_enter(key)) {
    if (ends_scan(key)) return true;
    release_held();
    return false;
  }
  if (is_modifier(key->key())) {
    if (held_.empty()) return false;
    hold(window, key);
    return true;
  }
  if (!is_printable(key->text())) {
    // Backspace, Tab, arrows, Escape: no scanner sends them within a scan.
    release_held();
    return false;
  }
  if (!continues_burst(key)) release_held();
  hold(window, key);
  burst_ += key->text();
  note_key(key);
  pause_.start();
  return true;
}

bool ScanRecogniser::ends_scan(const QKeyEvent* enter) {
  if (burst_.size() < kShortestScan || !continues_burst(enter)) return false;
  const QString text = burst_;
  drop_burst();
  swallowed_enter_ = enter->key();
  emit scanned(text);
  return true;
}

bool ScanRecogniser::continues_burst(const QKeyEvent* event) const {
  if (burst_.isEmpty()) return false;
  // The window system's time stamps say when the keys were pressed, even when a busy screen took
  // them late; where a platform gives none, the time they arrive here has to do.
  const quint64 timestamp = event->timestamp();
  if (timestamp != 0 && last_timestamp_ != 0) {
    return timestamp >= last_timestamp_ && timestamp - last_timestamp_ < static_cast<quint64>(kScanKeyGapMs);
  }
  return last_delivery_.isValid() && last_delivery_.elapsed() < kScanKeyGapMs;
}

void ScanRecogniser::hold(QWindow* window, const QKeyEvent* event) {
  held_.push_back({window, std::unique_ptr<QKeyEvent>(event->clone())});
}

void ScanRecogniser::note_key(const QKeyEvent* event) {
  last_timestamp_ = event->timestamp();
  last_delivery_.start();
}

void ScanRecogniser::judge_dropped_key(const QKeyEvent* event) {
  // A held key handed on while the screen takes no input has been judged already.
  if (replaying_) return;
  if (event->type() == QEvent::KeyRelease) {
    if (swallowed_enter_ != 0 && event->key() == swallowed_enter_ && !event->isAutoRepeat()) swallowed_enter_ = 0;
    return;
  }
  if (event->type() != QEvent::KeyPress || is_modifier(event->key())) return;
  if (event->isAutoRepeat()) {
    release_held();
    return;
  }
  if (is_enter(event)) {
    if (!ends_scan(event)) release_held();
    return;
  }
  if (!is_printable(event->text())) {
    release_held();
    return;
  }
  if (!continues_burst(event)) release_held();
  burst_ += event->text();
  note_key(event);
  pause_.start();
}

void ScanRecogniser::release_held() {
  hand_on_held();
  drop_burst();
}

void ScanRecogniser::pause_ended() {
  hand_on_held();
  // Without time stamps, our clock is all there is: the pause was real.
  if (last_timestamp_ == 0) drop_burst();
}

void ScanRecogniser::hand_on_held() {
  std::vector<HeldKey> keys = std::exchange(held_, {});
  replaying_ = true;
  for (HeldKey& held : keys) {
    // A window that has closed since takes nothing; one that a modal window now covers is
    // refused by Qt as any key would be.
    if (held.window) QCoreApplication::sendEvent(held.window, held.event.get());
  }
  replaying_ = false;
}

void ScanRecogniser::drop_burst() {
  pause_.stop();
  held_.clear();
  burst_.clear();
}

}  // namespace kiosk
