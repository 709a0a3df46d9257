#pragma once
// DateOfBirthFlow: the customer typed their date of birth (MMDDYYYY). A day that does not exist
// is refused before anything is looked up. Ask the last four phone digits and look the patient
// up; when nobody is found, ask whether they are new (then register them) or ask the house
// number and look up by date of birth and address. When either look-up matches several
// customers, the first name tells them apart (first_name_dialog.h). Confirm, check in. Made on
// the stack for one entry; the kiosk must outlive it.

#include <QString>

namespace kiosk {

class CheckInKiosk;
class PatientLookup;

class DateOfBirthFlow {
 public:
  explicit DateOfBirthFlow(CheckInKiosk& kiosk) : kiosk_(kiosk) {}

  // The whole path, top to bottom, for the eight digits `dob`. Digits that name no possible day
  // of birth (birth_date.h) show the translated impossible-date message and nothing is looked
  // up. A failure it does not handle itself is logged and shown as the translated "An unexpected
  // error occurred. Please try again."; nothing escapes.
  void process_dob(const QString& dob);
  // The steps of the path, for the date of birth as MM/DD/YYYY.
  void get_phone_number(const QString& dob);
  void ask_if_new_patient(const QString& dob);
  void get_address_number(const QString& dob);

 private:
  // A look-up that found one customer or several: the one (told apart by the first name when
  // several) is confirmed and checked in.
  void confirm_and_check_in(const PatientLookup& lookup, const char* proofs);

  CheckInKiosk& kiosk_;
};

}  // namespace kiosk
