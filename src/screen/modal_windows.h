#pragma once
// ModalWindows: the kiosk screen's register of its open boxes and dialogs. Every modal window of
// the kiosk (the flows' dialogs, the message boxes the processor's callables show, the on-screen
// receipt, the staff PIN dialog) runs through run(), so the screen always knows what is open and
// can close all of it when the customer has walked away. Owned by the screen.

#include <QObject>
#include <QPointer>

#include <vector>

class QDialog;

namespace kiosk {

class ModalWindows : public QObject {
  Q_OBJECT

 public:
  // What the walk-away safety does with a window left idle: ask "Are you still there?" first;
  // close it at once (a window that holds nothing for a customer to come back to); or close it
  // after the shorter end-of-visit wait (the success box and the on-screen receipt, which show a
  // customer's details once the visit is done).
  enum class OnIdle { ask_first, close, end_of_visit };

  explicit ModalWindows(QObject* parent);
  ~ModalWindows() override;
  Q_DISABLE_COPY_MOVE(ModalWindows)

  // Shows `window` modally (its exec()) while it is registered and returns its result. A window
  // that the walk-away reset closed returns QDialog::Rejected (0), whatever it was. While an
  // interrupted customer action unwinds, nothing is shown: it returns QDialog::Rejected at once.
  int run(QDialog& window, OnIdle on_idle = OnIdle::ask_first);

  bool empty() const;
  // The window opened last that is still open, or nullptr; and what to do with it when idle.
  QDialog* top() const;
  OnIdle top_on_idle() const;
  // Every window still open, the first opened first.
  std::vector<QDialog*> open_windows() const;

  // Closes every open window as cancelled, the innermost first, and returns how many there were.
  // When a customer action is running, every window it would open from now until it ends is
  // refused (see run()) and walk_away_finished() comes once it has ended; otherwise at once.
  int close_all_as_cancelled();
  // Closes only the top window as cancelled; the flow that opened it goes on as after a Cancel.
  void close_top_as_cancelled();

  // True between close_all_as_cancelled() and the end of the interrupted customer action.
  bool unwinding() const { return unwinding_; }
  // True while a customer action (below) is running.
  bool action_running() const { return actions_ > 0; }

  // One customer action: from a Submit or Enter on the home page until the whole chain of
  // dialogs it started has returned. Nests: only the outermost one counts.
  class CustomerAction {
   public:
    explicit CustomerAction(ModalWindows& windows);
    ~CustomerAction();
    CustomerAction(const CustomerAction&) = delete;
    CustomerAction& operator=(const CustomerAction&) = delete;

   private:
    QPointer<ModalWindows> windows_;
  };

 signals:
  // A window was opened or closed.
  void changed();
  // Every window closed by close_all_as_cancelled() is gone and nothing of the interrupted
  // action remains to run: the home page may be shown again.
  void walk_away_finished();

 private:
  struct Entry {
    QPointer<QDialog> window;
    OnIdle on_idle;
    bool closed_by_reset = false;
  };
  void end_action();
  void forget(const QDialog* window);

  std::vector<Entry> open_;
  int actions_ = 0;
  bool unwinding_ = false;
};

}  // namespace kiosk
