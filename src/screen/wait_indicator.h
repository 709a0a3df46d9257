#pragma once
// WaitIndicator: the "One moment, please…" layer over the kiosk screen while a step that may
// block runs (a lookup, the counts, the record, the printer). A child of the screen that covers
// it whole and follows its size; hidden between steps. While it is up the program takes no
// input, so a customer tapping or scanning on cannot start a second flow.

#include <QWidget>

#include <functional>

class QLabel;

namespace kiosk {

class WaitIndicator : public QWidget {
  Q_OBJECT

 public:
  explicit WaitIndicator(QWidget* screen);
  Q_DISABLE_COPY_MOVE(WaitIndicator)

  // Shows `text` over the screen, painted before `work` starts; runs `work` on a worker thread
  // while this (GUI) thread goes on painting and running timers, and drops every input event of
  // the application until `work` has ended. Returns then, with the indicator hidden, and
  // rethrows whatever `work` threw. `work` must not touch widgets; its own time limits bound the
  // wait. Called again while a step runs (no flow does that), it runs `work` directly.
  void run(const QString& text, const std::function<void()>& work);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* label_;
  bool busy_ = false;
};

}  // namespace kiosk
