#include "screen/registration_flow.h"

#include "checkin/patient.h"
#include "screen/checkin_flow.h"
#include "screen/checkin_kiosk.h"
#include "screen/dialog_controls.h"
#include "screen/dialog_window_flags.h"
#include "screen/entry_text.h"
#include "screen/field_limits.h"
#include "screen/modal_windows.h"
#include "screen/readable_text.h"
#include "screen/virtual_keyboard.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace kiosk {
namespace {

// Calls back whenever the watched field gains the focus, so that the on-screen keyboard types
// into the field the customer last touched. A child of the field, so it dies with it.
class FocusInWatcher : public QObject {
 public:
  FocusInWatcher(QLineEdit* field, std::function<void()> on_focus_in)
      : QObject(field), on_focus_in_(std::move(on_focus_in)) {
    field->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusIn) on_focus_in_();
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> on_focus_in_;
};

// The first name, last name and phone fields, each in a row with its limit counter, added to
// `layout`; in this order.
QList<QLineEdit*> add_registration_fields(const CheckInKiosk& kiosk, QDialog& dialog, QVBoxLayout* layout) {
  const char* const placeholders[] = {"First Name", "Last Name", "Phone Number"};
  QList<QLineEdit*> input_fields;
  for (const char* placeholder : placeholders) {
    auto* field = new QLineEdit(&dialog);
    field->setPlaceholderText(kiosk.translate(QString::fromUtf8(placeholder)));
    field->setStyleSheet(kiosk.default_input_style);
    give_placeholder_full_contrast(field, kiosk.reading_aids);
    if (input_fields.size() < 2) {
      limit_name_field(field);
    } else {
      limit_phone_field(field);
    }
    auto* row = new QHBoxLayout;
    row->addWidget(field, 1);
    // The limit in view, so a long name is shortened by the customer, never refused later.
    row->addWidget(new FieldLimitCounter(field, &dialog));
    layout->addLayout(row);
    input_fields << field;
  }
  return input_fields;
}

}  // namespace

void RegistrationFlow::get_new_patient_info(const QString& dob) {
  QDialog dialog(&kiosk_, kDialogWindowFlags);
  dialog.setWindowTitle(kiosk_.translate(QStringLiteral("New Customer Information")));
  auto* layout = new QVBoxLayout(&dialog);
  add_heading(&dialog, layout, dialog.windowTitle());

  const QList<QLineEdit*> input_fields = add_registration_fields(kiosk_, dialog, layout);
  QLineEdit* first_name = input_fields[0];
  QLineEdit* last_name = input_fields[1];
  QLineEdit* phone = input_fields[2];
  // Enter moves on to the next field; the event then reaches the dialog, whose default button
  // (OK) runs the check, so both happen, in this order.
  CheckInKiosk& kiosk = kiosk_;
  QObject::connect(first_name, &QLineEdit::returnPressed, last_name,
                   [&kiosk, last_name] { kiosk.setup_numpad(last_name); });
  QObject::connect(last_name, &QLineEdit::returnPressed, phone, [&kiosk, phone] { kiosk.setup_numpad(phone); });

  layout->addLayout(create_virtual_keyboard(kiosk_, &dialog));

  QDialogButtonBox* buttons = create_ok_cancel_box(kiosk_, &dialog);
  layout->addWidget(buttons);
  fit_dialog_to_screen_height(dialog);  // the keyboard on a short display
  QDialog* dialog_pointer = &dialog;
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog,
                   [this, dialog_pointer, input_fields] { validate_and_accept(dialog_pointer, input_fields); });
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

  for (QLineEdit* field : input_fields) {
    new FocusInWatcher(field, [&kiosk, field] { kiosk.setup_numpad(field); });
  }
  kiosk_.setup_numpad(first_name);

  const int result = kiosk_.run_modal(dialog);
  const QString first = first_name->text().trimmed();
  const QString last = last_name->text().trimmed();
  const QString phone_text = phone->text().trimmed();
  // The fields die with the dialog: hand the number pad back to the main input first.
  kiosk_.restore_numpad_target();

  if (result != QDialog::Accepted) {
    if (kiosk_.modal_windows->unwinding()) return;  // closed because the customer walked away
    // The fixed text, and on its own line what to do now.
    kiosk_.show_error_message(
        kiosk_.translate(QStringLiteral("New customer registration cancelled.")) + QLatin1Char('\n') +
        kiosk_.translate(QStringLiteral("To check in, please start again, or see the pharmacy staff.")));
    return;
  }
  CheckinFlow(kiosk_).process_checkin(Patient::new_customer(first, last, dob, phone_text));
}

void RegistrationFlow::validate_and_accept(QDialog* dialog, const QList<QLineEdit*>& input_fields) {
  if (dialog == nullptr || input_fields.size() < 3) return;
  const QString first = input_fields[0]->text().trimmed();
  const QString last = input_fields[1]->text().trimmed();
  const QString phone = input_fields[2]->text().trimmed();
  if (first.isEmpty() || last.isEmpty()) {
    kiosk_.show_error_message(kiosk_.translate(QStringLiteral("Please enter both first and last name.")));
    return;
  }
  if (!validate_phone_number(phone)) {
    kiosk_.show_error_message(kiosk_.translate(QStringLiteral("Please enter a valid 10-digit phone number.")));
    return;
  }
  dialog->accept();
}

}  // namespace kiosk
