/*
 * Turns eight typed digits into a check-in by asking for a second proof. Each step calls the next
 * from inside itself, so one that starts in process_dob runs to its end within that method's
 * guard, and a plain return in any step ends the path. The steps share only the kiosk reference;
 * the date is handed from one to the next as text. Both look-ups, by phone digits and by house
 * number, meet again in confirm_and_check_in.
 */
#include "screen/date_of_birth_flow.h"

#include "checkin/checkin_processor.h"
#include "checkin/patient_lookups.h"
#include "screen/birth_date.h"
#include "screen/checkin_flow.h"
#include "screen/checkin_kiosk.h"
#include "screen/confirmation_dialog.h"
#include "screen/database_step.h"
#include "screen/dialog_controls.h"
#include "screen/entry_text.h"
#include "screen/first_name_dialog.h"
#include "screen/guarded_action.h"
#include "screen/number_dialog.h"
#include "screen/readable_text.h"
#include "screen/registration_flow.h"
#include "screen/dialog_window_flags.h"

#include <QDate>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSize>

#include <optional>

namespace kiosk {
namespace {

constexpr QSize kAnswerButtonSize(140, 56);

}  // namespace

void DateOfBirthFlow::process_dob(const QString& dob) {
  // The later steps have no guard of their own here: what they throw comes up through this call.
  run_guarded(kiosk_, "process_dob", [&] {
    // A day that does not exist is refused here: the server would refuse it too, and that must
    // never read as "no such customer", which offers a registration.
    if (!date_of_birth_from_digits(dob, QDate::currentDate())) {
      kiosk_.show_error_message(kiosk_.translate(QString::fromUtf8(kImpossibleDateMessage)));
      return;
    }
    // "12311990" goes on as "12/31/1990", the form that both look-ups and the registration are
    // given.
    get_phone_number(dob.mid(0, 2) + QLatin1Char('/') + dob.mid(2, 2) + QLatin1Char('/') + dob.mid(4, 4));
  });
}

// Callers must first rule out a look-up that was not answered or matched nobody. `proofs` only
// words the log lines of the first-name question.
void DateOfBirthFlow::confirm_and_check_in(const PatientLookup& lookup, const char* proofs) {
  std::optional<Patient> patient;
  if (lookup.is_several()) {
    patient = choose_by_first_name(kiosk_, lookup, proofs);
  } else {
    patient = lookup.patient();
  }
  // Without a patient, the customer has either cancelled the first-name dialog or already been
  // sent to the staff, so no further message is shown and the confirmation is not opened.
  if (!patient || !confirm_patient_info(kiosk_, *patient)) return;
  CheckinFlow(kiosk_).process_checkin(*patient);
}

void DateOfBirthFlow::get_phone_number(const QString& dob) {
  const std::optional<QString> digits = ask_for_number(
      kiosk_, {"Enter Phone Number", "Last 4 digits of phone number", kPhoneKeypadDigits, 60, false});
  if (!digits) return;
  // The keypad dialog can return fewer digits than asked for, so "123" is stopped here before it
  // costs a look-up.
  if (!is_ascii_digits(*digits, 4)) {
    kiosk_.show_error_message(
        kiosk_.translate(QStringLiteral("Invalid phone number. Please enter the last 4 digits.")));
    return;
  }
  // The processor is dereferenced and copied while the closure is built, before the step runs, so
  // it must exist by then. `digits` is copied as an optional and is known to hold a value after
  // the checks above.
  const PatientLookup lookup = run_lookup_step(
      kiosk_, metric::LookupPath::date_of_birth, kiosk_.store_id,
      [processor = *kiosk_.checkin_processor, dob, digits, store_id = kiosk_.store_id] {
        return verify_patient_by_dob_and_phone(processor, dob, *digits, store_id);
      });
  // This comes before the test for no match: a look-up that fails it must not lead to the question
  // whether the customer is new.
  if (!records_answered(kiosk_, lookup)) return;
  // Several matches count as a result too; they go on to the first-name question, not to a
  // registration.
  if (!lookup.is_found() && !lookup.is_several()) {
    ask_if_new_patient(dob);
    return;
  }
  confirm_and_check_in(lookup, "date of birth and phone digits");
}

void DateOfBirthFlow::ask_if_new_patient(const QString& dob) {
  QMessageBox box(QMessageBox::NoIcon, QString(), QString(), QMessageBox::NoButton, &kiosk_, kBoxWindowFlags);
  box.setWindowTitle(kiosk_.translate(QStringLiteral("New Customer?")));
  box.setText(kiosk_.translate(QStringLiteral("Are you new to this pharmacy?")));
  QPushButton* yes = box.addButton(kiosk_.translate(QStringLiteral("Yes")), QMessageBox::YesRole);
  QPushButton* no = box.addButton(kiosk_.translate(QStringLiteral("No")), QMessageBox::NoRole);
  // Large enough for a fingertip in every language.
  yes->setFixedSize(kAnswerButtonSize);
  no->setFixedSize(kAnswerButtonSize);
  // Enter on its own answers No, so a registration takes a deliberate Yes.
  box.setDefaultButton(no);
  if (QLayout* own_layout = box.layout()) own_layout->setSpacing(20);
  make_box_readable(box, kiosk_.reading_aids);
  // In the middle of the kiosk's window, also where the page is drawn scaled.
  kiosk_.place_in_middle(&box);
  // A box closed by the walk-away reset has no clicked button.
  kiosk_.run_modal(box);
  // Compared by pointer because the labels are translated. Only Yes registers; every other outcome
  // goes on to the house number.
  if (box.clickedButton() == yes) {
    RegistrationFlow(kiosk_).get_new_patient_info(dob);
  } else {
    get_address_number(dob);
  }
}

void DateOfBirthFlow::get_address_number(const QString& dob) {
  const std::optional<QString> address_number = ask_for_number(
      kiosk_, {"Enter Address Number", "Number in street address", kAddressKeypadDigits, 50, false});
  if (!address_number) return;
  // Made once for two exits, the empty entry and the look-up without a match, so that both read
  // the same to the customer.
  const QString not_found =
      kiosk_.translate(QStringLiteral("Customer not found. Please contact staff for assistance."));
  // An empty pattern would match every address and let the other proof alone identify someone.
  if (address_number->isEmpty()) {
    kiosk_.show_error_message(not_found);
    return;
  }
  const PatientLookup lookup = run_lookup_step(
      kiosk_, metric::LookupPath::address, kiosk_.store_id,
      [processor = *kiosk_.checkin_processor, dob, address_number, store_id = kiosk_.store_id] {
        return verify_patient_by_dob_and_address(processor, dob, *address_number, store_id);
      });
  if (!records_answered(kiosk_, lookup)) return;
  // This is the last proof the path asks for, so no match ends at the staff instead of leading to
  // another question.
  if (!lookup.is_found() && !lookup.is_several()) {
    kiosk_.show_error_message(not_found);
    return;
  }
  confirm_and_check_in(lookup, "date of birth and house number");
}

}  // namespace kiosk
