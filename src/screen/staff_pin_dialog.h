#pragma once
// StaffPinDialog: the small dialog in which staff type the PIN that closes the kiosk, with its
// own keypad. It does not judge the PIN itself: OK hands the typed text to the check it was given
// and shows what that answered. Built on the stack of whoever runs it, a child of the screen.

#include <QDialog>
#include <QTimer>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kiosk {

class ScreenWindows;

enum class PinAnswer {
  accepted,  // the right PIN: the dialog accepts
  wrong,     // a wrong PIN: counted; the field is emptied
  locked,    // too many wrong PINs: nothing is checked until the lock ends
  refused,   // empty or not digits only: not counted
};

class StaffPinDialog : public QDialog {
  Q_OBJECT

 public:
  using Check = std::function<PinAnswer(const QString& pin)>;
  // Milliseconds until the lock ends (0 when not locked).
  using LockLeft = std::function<int()>;

  // A child of screen.dialog_parent(); `screen` gives its texts and keypad and must outlive it.
  StaffPinDialog(ScreenWindows& screen, Check check, LockLeft lock_left);
  ~StaffPinDialog() override;
  Q_DISABLE_COPY_MOVE(StaffPinDialog)

  QLineEdit* pin_field = nullptr;
  QLabel* status_label = nullptr;
  QPushButton* ok_button = nullptr;

 private:
  void submit();
  void show_lock();
  void set_typing_enabled(bool enabled);

  ScreenWindows& screen_;
  Check check_;
  LockLeft lock_left_;
  QTimer unlock_;
};

}  // namespace kiosk
