// The identification flows of the kiosk screen: barcode, pickup code with birth year, date of
// birth with phone digits, the new-customer question, the address number and the confirmation
// dialog. Each dialog lives on the stack of the flow that needs it and is gone once it closes.
#include "screen/checkin_kiosk.h"

#include "checkin/checkin_processor.h"
#include "checkin/patient.h"
#include "screen/dialog_controls.h"
#include "screen/dialog_window_flags.h"
#include "screen/entry_text.h"
#include "screen/guarded_action.h"
#include "screen/readable_text.h"
#include "screen/modal_windows.h"
#include "shell/json_excerpt.h"
#include "shell/log.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSize>
#include <QVBoxLayout>

#include <optional>

namespace kiosk {
namespace {

// The store database could not be asked (no connection, a driver error, a time-out): the
// customer is sent to the staff, never into the not-found branches, which would offer an
// existing customer a second registration.
void show_records_unavailable(CheckInKiosk& kiosk) {
  kiosk.show_error_message(
      kiosk.translate(QStringLiteral("We can't reach the pharmacy records right now. Please see the pharmacy staff.")));
}

// A text field of a Patient for display; NULL shows as nothing.
QString field_text(const Patient& patient, const QString& name) {
  const DbValue value = patient.value_or(name, DbMissing{});
  return is_missing(value) ? QString() : plain_text(value);
}

constexpr int kNumberFieldLimit = 20;
constexpr QSize kAnswerButtonSize(140, 56);

struct NumberDialog {
  const char* title_key;
  const char* placeholder_key;
  QStringView keypad_digits;
  int key_size;
  // The birth-year field becomes the number-pad target while its dialog is open; the other two
  // dialogs write only through their own keypad.
  bool takes_numpad_target;
};

// Runs one of the one-field number dialogs below the input group. Gives the field's text,
// trimmed, on OK, and nothing on Cancel, Escape or closing.
std::optional<QString> ask_for_number(CheckInKiosk& kiosk, const NumberDialog& form) {
  QDialog dialog(&kiosk, kDialogWindowFlags);
  dialog.setWindowTitle(kiosk.translate(QString::fromUtf8(form.title_key)));
  auto* layout = new QVBoxLayout(&dialog);
  add_heading(&dialog, layout, dialog.windowTitle());
  const QString instruction = kiosk.translate(QString::fromUtf8(form.placeholder_key));
  add_instruction(&dialog, layout, instruction);
  auto* field = new QLineEdit(&dialog);
  field->setPlaceholderText(instruction);
  give_placeholder_full_contrast(field);
  fit_placeholder(field);
  // Four digits, or an address number: nothing longer is ever looked up.
  field->setMaxLength(kNumberFieldLimit);
  layout->addWidget(field);
  layout->addLayout(create_dialog_keypad(kiosk, field, form.keypad_digits, form.key_size));
  QDialogButtonBox* buttons = create_ok_cancel_box(kiosk, &dialog);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

  if (form.takes_numpad_target) {
    kiosk.setup_numpad(field);
  } else {
    field->setFocus();
  }
  kiosk.place_below_input_group(&dialog);
  const int result = kiosk.run_modal(dialog);
  const QString text = field->text().trimmed();
  // The field dies with the dialog: hand the number pad back to the main input first.
  if (form.takes_numpad_target) kiosk.restore_numpad_target();
  if (result != QDialog::Accepted) return std::nullopt;
  return text;
}

}  // namespace

void CheckInKiosk::process_scanned_barcode(const QString& store_id, const QString& patient_no) {
  run_guarded(*this, "process_scanned_barcode", FailureBox::failure_text, [&] {
    log::info(QStringLiteral("Processing barcode: ") + store_id + QLatin1Char('-') + patient_no);
    if (store_id != this->store_id) {
      const QString scanned_name = get_store_name(store_id);
      const QString own_name = get_store_name(this->store_id);
      const QString question = fill_placeholders(
          translate(QStringLiteral("The scanned barcode is for store {0} (ID: {1}), but you are currently at {2} "
                                   "(ID: {3}). Are you sure you want to proceed with check-in at this location?")),
          {scanned_name, store_id, own_name, this->store_id});
      QMessageBox box(QMessageBox::Question, translate(QStringLiteral("Store Mismatch")), question,
                      QMessageBox::Yes | QMessageBox::No, this, kBoxWindowFlags);
      box.setDefaultButton(QMessageBox::No);
      box.setEscapeButton(QMessageBox::No);
      make_box_readable(box);
      if (run_modal(box) != QMessageBox::Yes) {
        log::warning(QStringLiteral("Check-in cancelled due to store mismatch. Scanned: ") + store_id +
                     QStringLiteral(", Configured: ") + this->store_id);
        return;
      }
    }
    const PatientLookup lookup = checkin_processor->verify_patient_by_number(store_id, patient_no);
    if (lookup.is_unavailable()) {
      show_records_unavailable(*this);
      return;
    }
    if (!lookup.is_found()) {
      show_error_message(QStringLiteral("Customer not found"));
      return;
    }
    confirm_patient_info(lookup.patient());
  });
}

QString CheckInKiosk::get_store_name(const QString& store_id) const {
  const auto stores = config.find("stores");
  if (stores != config.end() && stores->is_object()) {
    const auto entry = stores->find(store_id.toStdString());
    if (entry != stores->end() && entry->is_object()) {
      const auto name = entry->find("store");
      if (name != entry->end() && !name->is_null()) {
        return name->is_string() ? QString::fromStdString(name->get<std::string>())
                                 : json_excerpt(*name);
      }
    }
  }
  return QStringLiteral("Unknown Store (ID: ") + store_id + QLatin1Char(')');
}

void CheckInKiosk::process_pickup_code(const QString& code) {
  run_guarded(*this, "process_pickup_code", FailureBox::please_try_again, [&] {
    const std::optional<QString> birth_year =
        ask_for_number(*this, {"Enter Birth Year", "4-digit birth year", kPhoneKeypadDigits, 60, true});
    if (!birth_year) return;
    if (!is_ascii_digits(*birth_year, 4)) {
      show_error_message(translate(QStringLiteral("Invalid birth year. Please enter a 4-digit year.")));
      return;
    }
    const PatientLookup lookup = checkin_processor->verify_patient_by_number_and_year(code, *birth_year, store_id);
    if (lookup.is_unavailable()) {
      show_records_unavailable(*this);
    } else if (lookup.is_found()) {
      confirm_patient_info(lookup.patient());
    } else {
      get_address_number(code, birth_year);
    }
  });
}

void CheckInKiosk::process_dob(const QString& dob) {
  run_guarded(*this, "process_dob", FailureBox::please_try_again, [&] {
    get_phone_number(dob.mid(0, 2) + QLatin1Char('/') + dob.mid(2, 2) + QLatin1Char('/') + dob.mid(4, 4));
  });
}

void CheckInKiosk::get_phone_number(const QString& dob) {
  const std::optional<QString> digits = ask_for_number(
      *this, {"Enter Phone Number", "Last 4 digits of phone number", kPhoneKeypadDigits, 60, false});
  if (!digits) return;
  if (!is_ascii_digits(*digits, 4)) {
    show_error_message(translate(QStringLiteral("Invalid phone number. Please enter the last 4 digits.")));
    return;
  }
  const PatientLookup lookup = checkin_processor->verify_patient_by_dob_and_phone(dob, *digits, store_id);
  if (lookup.is_unavailable()) {
    show_records_unavailable(*this);
  } else if (lookup.is_found()) {
    confirm_patient_info(lookup.patient());
  } else {
    ask_if_new_patient(dob);
  }
}

void CheckInKiosk::ask_if_new_patient(const QString& dob) {
  QMessageBox box(QMessageBox::NoIcon, QString(), QString(), QMessageBox::NoButton, this, kBoxWindowFlags);
  box.setWindowTitle(translate(QStringLiteral("New Customer?")));
  box.setText(translate(QStringLiteral("Are you new to this pharmacy?")));
  QPushButton* yes = box.addButton(translate(QStringLiteral("Yes")), QMessageBox::YesRole);
  QPushButton* no = box.addButton(translate(QStringLiteral("No")), QMessageBox::NoRole);
  // Large enough for a fingertip in every language.
  yes->setFixedSize(kAnswerButtonSize);
  no->setFixedSize(kAnswerButtonSize);
  box.setDefaultButton(no);
  if (QLayout* own_layout = box.layout()) own_layout->setSpacing(20);
  make_box_readable(box);
  // A box closed by the walk-away reset has no clicked button.
  run_modal(box);
  if (box.clickedButton() == yes) {
    get_new_patient_info(dob);
  } else {
    get_address_number(dob, std::nullopt);
  }
}

void CheckInKiosk::get_address_number(const QString& code_or_dob, const std::optional<QString>& birth_year) {
  const std::optional<QString> address_number = ask_for_number(
      *this, {"Enter Address Number", "Number in street address", kAddressKeypadDigits, 50, false});
  if (!address_number) return;
  const QString not_found = translate(QStringLiteral("Customer not found. Please contact staff for assistance."));
  // An empty pattern would match every address and let the other proof alone identify someone.
  if (address_number->isEmpty()) {
    show_error_message(not_found);
    return;
  }
  const PatientLookup lookup =
      birth_year ? checkin_processor->verify_patient_by_number_and_year(code_or_dob, *birth_year, store_id)
                 : checkin_processor->verify_patient_by_dob_and_address(code_or_dob, *address_number, store_id);
  if (lookup.is_unavailable()) {
    show_records_unavailable(*this);
    return;
  }
  if (!birth_year) {
    if (lookup.is_found()) {
      confirm_patient_info(lookup.patient());
    } else {
      show_error_message(not_found);
    }
    return;
  }
  // A patient without a street address (NULL) has nothing to compare and is simply no match.
  const DbValue address =
      lookup.is_found() ? lookup.patient().value_or(QStringLiteral("ADDRSTR"), DbMissing{}) : DbValue{DbMissing{}};
  if (!is_missing(address) && plain_text(address).startsWith(*address_number, Qt::CaseSensitive)) {
    confirm_patient_info(lookup.patient());
  } else {
    show_error_message(not_found);
  }
}

void CheckInKiosk::confirm_patient_info(const Patient& patient) {
  QDialog dialog(this, kDialogWindowFlags);
  dialog.setWindowTitle(translate(QStringLiteral("Confirm Customer Information")));
  // At least the designed 400 x 300; a long name makes it grow rather than be cut.
  dialog.setMinimumSize(400, 300);
  auto* layout = new QVBoxLayout(&dialog);
  add_heading(&dialog, layout, dialog.windowTitle());

  const QString indent(8, QLatin1Char(' '));
  const QString text = QLatin1Char('\n') + indent + translate(QStringLiteral("Name")) + QStringLiteral(": ") +
                       field_text(patient, QStringLiteral("FNAME")) + QLatin1Char(' ') +
                       field_text(patient, QStringLiteral("LNAME")) + QLatin1Char('\n') + indent +
                       translate(QStringLiteral("Date of Birth")) + QStringLiteral(": ") +
                       CheckInProcessor::convert_dob_format(patient.value_or(QStringLiteral("DOB"), DbMissing{})) +
                       QLatin1Char('\n') + indent;
  auto* label = new QLabel(text, &dialog);
  label->setObjectName(QStringLiteral("PatientDetails"));
  label->setTextFormat(Qt::PlainText);  // a name from the database is shown, never interpreted
  label->setAlignment(Qt::AlignCenter);
  fit_wrapped_text(label);
  layout->addWidget(label, 0, Qt::AlignHCenter);
  add_instruction(&dialog, layout, translate(QStringLiteral("Is this you?")));
  layout->addStretch(1);

  const QString button_style =
      QStringLiteral("QPushButton { font-size: 18px; padding: 15px; min-width: 120px; min-height: 60px; }");
  auto* yes = new QPushButton(translate(QStringLiteral("Yes")), &dialog);
  auto* no = new QPushButton(translate(QStringLiteral("No")), &dialog);
  yes->setStyleSheet(button_style);
  no->setStyleSheet(button_style);
  auto* button_row = new QHBoxLayout;
  button_row->addStretch(1);
  button_row->addWidget(yes);
  button_row->addWidget(no);
  button_row->addStretch(1);
  layout->addLayout(button_row);
  layout->addStretch(1);
  // No default is set: Yes, the first push button, takes the focus and with it the default role.
  QObject::connect(yes, &QPushButton::clicked, &dialog, &QDialog::accept);
  QObject::connect(no, &QPushButton::clicked, &dialog, &QDialog::reject);

  place_below_input_group(&dialog);
  if (run_modal(dialog) == QDialog::Accepted) {
    checkin_processor->process_checkin(patient, store_id, printer_ip, printer_port);
    if (main_input) main_input->clear();
    return;
  }
  if (modal_windows->unwinding()) return;  // closed because the customer walked away: no one to tell
  const QString message = translate(QStringLiteral("Check-in cancelled. Please try again or contact staff."));
  log::info(QStringLiteral("Displaying error message: ") + message);
  show_error_message(message);
}

}  // namespace kiosk
