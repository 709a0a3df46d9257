#pragma once
// WaitIndicator: the "One moment, please…" layer over the kiosk screen while a step that may
// block runs (a lookup, the counts, the record, the printer). A child of the screen that covers
// it whole and follows its size; hidden between steps. While it is up the program takes no
// input, so a customer tapping or typing on cannot start a second flow nor answer the next
// dialog; the keys that arrive are still shown to a judge of scans (set_key_judge), so that the
// next customer's scan is not lost.

#include <QWidget>

#include <functional>
#include <utility>

class QKeyEvent;
class QLabel;

namespace kiosk {

class WaitIndicator : public QWidget {
  Q_OBJECT

 public:
  explicit WaitIndicator(QWidget* screen);
  Q_DISABLE_COPY_MOVE(WaitIndicator)

  // Shows `text` over the screen, painted as soon as `work` has started; runs `work` on a worker
  // thread while this (GUI) thread goes on painting and running timers, and drops every input
  // event of the application until `work` has ended. Returns then, with the indicator hidden, and
  // rethrows whatever `work` threw. `work` must not touch widgets; its own time limits bound the
  // wait. Called again while a step runs (no flow does that), it runs `work` directly.
  void run(const QString& text, const std::function<void()>& work);

  // Every key press and release that a window receives while a step runs, and that is then
  // dropped, is shown to `judge` first (GUI thread, inside the event's delivery).
  void set_key_judge(std::function<void(const QKeyEvent*)> judge) { key_judge_ = std::move(judge); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* label_;
  std::function<void(const QKeyEvent*)> key_judge_;
  bool busy_ = false;
};

}  // namespace kiosk
