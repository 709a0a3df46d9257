#pragma once
// WalkAwayGuard: the kiosk's answer to a customer who walks away. It runs the idle clock over the
// whole application and, according to what is open in ModalWindows:
//   - nothing open: after the home-page wait, home_page_idle();
//   - a box or dialog open: after the open-window wait, the "Are you still there?" notice over
//     it, everything beneath concealed; any activity or Continue closes the notice and gives the
//     time back; at the end of its countdown every open window closes as cancelled, and
//     walked_away() follows once the interrupted action has unwound;
//   - the end of a visit on top (the success box, the on-screen receipt): after the shorter
//     end-of-visit wait it closes, with no notice; while the audio guidance still reads it out,
//     that wait begins only once the voice has finished.
// A child of the kiosk screen; the notice is a child of the screen too.

#include "screen/idle_durations.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QWidget;

namespace kiosk {

class IdleClock;
class ModalBackdrop;
class ModalWindows;
class StillThereNotice;

class WalkAwayGuard : public QObject {
  Q_OBJECT

 public:
  using Translate = std::function<QString(const QString&)>;

  // `screen` is the notice's parent and must outlive the guard, as must `windows`; `translate`
  // gives the notice's texts. Starts counting at once.
  WalkAwayGuard(QWidget* screen, ModalWindows& windows, Translate translate);
  ~WalkAwayGuard() override;
  Q_DISABLE_COPY_MOVE(WalkAwayGuard)

  // Takes effect at once: the clock starts counting again with the new waits.
  void set_durations(const IdleDurations& durations);
  // While `speaking` answers true (the audio guidance is still reading the screen out), the end
  // of a visit stays open: its wait counts from the voice's last word, so that a customer who
  // listens hears their number and counts whole. The voice has limits of its own.
  void set_voice(std::function<bool()> speaking);

  // The notice while it is shown, else nullptr.
  StillThereNotice* notice() const;
  IdleClock* clock() const { return clock_; }

 signals:
  // Nobody used the home page for the home-page wait, with no window open.
  void home_page_idle();
  // The countdown ended: every window was closed as cancelled and the interrupted action has
  // ended. Emitted once per countdown.
  void walked_away();

 private:
  void rearm();
  void on_elapsed();
  void on_activity();
  void on_countdown_end();
  void close_notice();

  QPointer<QWidget> screen_;
  ModalWindows& windows_;
  Translate translate_;
  IdleDurations durations_;
  IdleClock* clock_ = nullptr;
  QPointer<StillThereNotice> notice_;
  // Over the screen's window and every open window while the notice is up.
  std::vector<QPointer<ModalBackdrop>> concealed_;
  bool walk_away_pending_ = false;
  std::function<bool()> speaking_;
  // The end of a visit is waiting for the voice to finish before its own wait begins.
  bool waiting_for_voice_ = false;
};

}  // namespace kiosk
