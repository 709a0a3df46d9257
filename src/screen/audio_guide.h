#pragma once
// AudioGuide: the kiosk for a customer who cannot see the screen. F1 (the navigation keypad's
// Help key) or the home page's "Audio" button starts it; the walk-away reset, or the end of the
// customer's check-in, ends it. While it runs, the keypad reaches every control of the page, box
// or dialog on top, each named as it is reached and ringed on screen (GuideMark), and everything
// the screen shows for operation is spoken as it appears: headings, instructions, messages, what
// the customer types, the "Are you still there?" countdown. Keys:
//   Up / Down, Shift+Tab / Tab   the previous / next control, in reading order
//   Enter (Space outside a box)  presses the control; on a box, chooses it for typing, and in
//                                the box chosen Enter hands the entry on
//   F1                           says again where the customer is
//   Escape                       stops the speech
//   F2 / F3                      softer / louder (back to the default when the mode ends)
//   F4                           blanks the screen for privacy, and shows it again
// Any key first interrupts what is being said, then does what it does. Outside the mode nothing
// is spoken. A child of the kiosk screen; made before the walk-away clock, so that the clock sees
// every key before this guide takes one.

#include "screen/speech_service.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <vector>

class QAbstractButton;
class QKeyEvent;
class QLineEdit;
class QWidget;

namespace kiosk {

class CheckInKiosk;
class GuideMark;
class ModalBackdrop;

class AudioGuide : public QObject {
  Q_OBJECT

 public:
  // Watches the whole application's keys and windows from now on. `kiosk` must outlive it.
  explicit AudioGuide(CheckInKiosk& kiosk);
  ~AudioGuide() override;
  Q_DISABLE_COPY_MOVE(AudioGuide)

  bool active() const { return active_; }
  SpeechService& speech() { return *speech_; }
  bool screen_blanked() const { return !curtains_.empty(); }
  // The control the customer has reached, ringed on screen; nullptr outside the mode.
  QWidget* current_control() const { return current_; }

  // Starts the mode: the heading of what is on screen, then how to use the keypad, then the
  // control the customer is at. Already on: says the keypad's use again. Without anything that
  // can speak, a box says that audio guidance is not available.
  void start();
  // Ends the mode at once: silence, the default volume, the screen shown again.
  void stop();
  // The customer's check-in is over: says so, then ends the mode (the last words are spoken).
  void finish_visit();
  // Lines to say after the next box's message (the prescriptions of the receipt, with the
  // success box), in audio mode only; forgotten when the mode ends.
  void say_with_next_box(const QStringList& lines);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool handle_key(QWidget* receiver, QKeyEvent* event);
  void end(bool keep_last_words);
  // The box that says no audio guidance can be given here.
  void say_unavailable();
  // The control reached, and its ring.
  void set_current(QWidget* control);
  // What is on top: the modal box or dialog, or the kiosk's page.
  QWidget* top_window() const;
  std::vector<QWidget*> controls(QWidget* window) const;
  void move(int step);
  void activate();
  void window_shown(QWidget* window);
  void window_closed();
  void announce(QWidget* window, bool with_help);
  QString prompt_of(QWidget* window) const;
  QString describe(QWidget* control) const;
  void watch_fields(QWidget* window);
  void field_changed(QLineEdit* field, const QString& now);
  void watch_countdown();
  void toggle_blank();
  void cover(QWidget* window);
  void say(const QString& text);
  QString t(const char* key) const;

  CheckInKiosk& kiosk_;
  SpeechService* speech_ = nullptr;
  bool active_ = false;
  QPointer<QWidget> current_;
  GuideMark* mark_ = nullptr;
  QPointer<QWidget> announced_;
  QHash<QObject*, QString> field_texts_;
  QStringList next_box_lines_;
  // When the customer last pressed a key in the mode: a field emptied just after is their doing.
  QElapsedTimer since_key_;
  QTimer countdown_watch_;
  int countdown_said_ = -1;
  std::vector<QPointer<ModalBackdrop>> curtains_;
  int window_changes_ = 0;
};

}  // namespace kiosk
