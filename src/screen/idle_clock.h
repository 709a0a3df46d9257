#pragma once
// IdleClock: measures how long nobody has touched the kiosk. It watches the whole application
// (an application-wide event filter), so a key press, touch or click in any window, dialogs
// included, counts; a scanner types keys and counts too. Owned by its parent; the filter goes
// with it.

#include <QObject>
#include <QTimer>

class QEvent;

namespace kiosk {

class IdleClock : public QObject {
  Q_OBJECT

 public:
  explicit IdleClock(QObject* parent);
  ~IdleClock() override;
  Q_DISABLE_COPY_MOVE(IdleClock)

  // Counts `interval_ms` of inactivity from now on; every activity starts the count again.
  // elapsed() is emitted once the interval has passed without any; the clock then stops until
  // started again.
  void start(int interval_ms);
  void stop();

  // True for the events that mean someone is at the kiosk: key presses, mouse presses, touches
  // and tablet presses. Moves, releases and wheel turns alone do not count.
  static bool is_activity(const QEvent* event);

 signals:
  // Someone did something. Emitted before the event reaches its receiver, possibly more than
  // once for one event (Qt hands it to the window and then to the widget).
  void activity();
  void elapsed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QTimer timer_;
};

}  // namespace kiosk
