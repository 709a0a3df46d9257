#pragma once
// ModalAnswerer: answers modal windows as they open, so that a test can drive a chain of
// exec()-based dialogs. Rules are used in the order they were added, each once. A modal window
// that no rule matches within the patience limit is recorded and rejected, so a test cannot hang.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>

namespace kiosk::testing {

class ModalAnswerer {
 public:
  using Action = std::function<void(QWidget* window)>;

  ModalAnswerer();
  ~ModalAnswerer();
  ModalAnswerer(const ModalAnswerer&) = delete;
  ModalAnswerer& operator=(const ModalAnswerer&) = delete;

  // The next modal window must have this title; `action` answers it (run from a queued call,
  // so an action that opens a nested modal window does not block the answerer).
  void expect(const QString& window_title, Action action);

  // Common actions.
  static Action click_button(const QString& button_text);  // a QAbstractButton with this text
  static Action accept();
  static Action reject();
  static Action press_escape();
  // Leaves the window open (for whatever else is to close it, such as the walk-away reset).
  static Action leave_open();
  // Types `text` into the window's first QLineEdit (or the one with this placeholder), then clicks.
  static Action type_and_click(const QString& text, const QString& button_text,
                               const QString& placeholder = QString());

  // Titles of the modal windows seen, in order (answered or not).
  QStringList seen_titles() const { return seen_; }
  // Titles of windows no rule matched (each was rejected after the patience limit).
  QStringList unexpected_titles() const { return unexpected_; }
  // True when every rule has been used.
  bool all_used() const { return rules_.empty(); }
  void set_patience_ms(int ms) { patience_ms_ = ms; }

 private:
  void poll();

  struct Rule {
    QString title;
    Action action;
  };
  std::deque<Rule> rules_;
  QTimer timer_;
  QPointer<QWidget> current_;
  QPointer<QWidget> answered_;
  int waited_ms_ = 0;
  int patience_ms_ = 3000;
  QStringList seen_;
  QStringList unexpected_;
};

}  // namespace kiosk::testing
