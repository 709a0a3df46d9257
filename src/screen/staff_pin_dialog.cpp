#include "screen/staff_pin_dialog.h"

#include "screen/dialog_controls.h"
#include "screen/dialog_window_flags.h"
#include "screen/screen_windows.h"
#include "shell/staff_pin.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace kiosk {

StaffPinDialog::StaffPinDialog(ScreenWindows& screen, Check check, LockLeft lock_left)
    : QDialog(screen.dialog_parent(), kDialogWindowFlags), screen_(screen), check_(std::move(check)), lock_left_(std::move(lock_left)) {
  setObjectName(QStringLiteral("StaffPinDialog"));
  setWindowTitle(screen_.translate(QStringLiteral("Staff PIN")));
  auto* layout = new QVBoxLayout(this);

  // The title inside the dialog: the kiosk's dialogs have no title bar.
  auto* heading = new QLabel(windowTitle(), this);
  heading->setObjectName(QStringLiteral("DialogHeading"));
  layout->addWidget(heading);
  auto* prompt = new QLabel(screen_.translate(QStringLiteral("Enter the staff PIN to close the kiosk.")), this);
  prompt->setObjectName(QStringLiteral("DialogInstruction"));
  prompt->setWordWrap(true);
  layout->addWidget(prompt);

  pin_field = new QLineEdit(this);
  pin_field->setEchoMode(QLineEdit::Password);
  pin_field->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
  // A keyboard can type only digits, at most as many as a PIN has.
  pin_field->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(staff_pin::kMaxPinDigits)), pin_field));
  layout->addWidget(pin_field);

  status_label = new QLabel(this);
  status_label->setWordWrap(true);
  layout->addWidget(status_label);

  layout->addLayout(create_dialog_keypad(screen_, pin_field, kPhoneKeypadDigits, 60));
  QDialogButtonBox* buttons = create_ok_cancel_box(screen_, this);
  ok_button = buttons->button(QDialogButtonBox::Ok);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &StaffPinDialog::submit);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  unlock_.setSingleShot(true);
  connect(&unlock_, &QTimer::timeout, this, [this] {
    if (lock_left_() > 0) {
      show_lock();
      return;
    }
    status_label->clear();
    set_typing_enabled(true);
    pin_field->setFocus();
  });
  pin_field->setFocus();
  if (lock_left_() > 0) show_lock();
}

StaffPinDialog::~StaffPinDialog() {
  // The typed PIN goes with the dialog; nothing keeps a copy.
  pin_field->clear();
}

void StaffPinDialog::submit() {
  const QString pin = pin_field->text();
  switch (check_(pin)) {
    case PinAnswer::accepted:
      pin_field->clear();
      accept();
      return;
    case PinAnswer::wrong:
      pin_field->clear();
      status_label->setText(screen_.translate(QStringLiteral("Wrong PIN. Please try again.")));
      break;
    case PinAnswer::locked:
      pin_field->clear();
      show_lock();
      return;
    case PinAnswer::refused:
      status_label->setText(screen_.translate(QStringLiteral("Please enter the PIN using digits only.")));
      break;
  }
  pin_field->setFocus();
}

void StaffPinDialog::show_lock() {
  status_label->setText(screen_.translate(QStringLiteral("Too many wrong PINs. Please wait a minute and try again.")));
  set_typing_enabled(false);
  unlock_.start(std::max(lock_left_(), 1));
}

void StaffPinDialog::set_typing_enabled(bool enabled) {
  // Everything but Cancel waits for the lock to end: the field, OK and the keypad's keys (the
  // keys are the dialog's own push buttons; OK and Cancel belong to the button box).
  pin_field->setEnabled(enabled);
  ok_button->setEnabled(enabled);
  for (QPushButton* key : findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) key->setEnabled(enabled);
}

}  // namespace kiosk
