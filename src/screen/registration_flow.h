#pragma once
// RegistrationFlow: a customer new to the pharmacy registers: first name, last name and phone
// number, typed on the dialog's on-screen keyboard or a real one, checked on OK, then checked in
// as a new-customer record. The dialog lives on the stack of get_new_patient_info. Made on the
// stack for one registration; the kiosk must outlive it.

#include <QList>
#include <QString>

class QDialog;
class QLineEdit;

namespace kiosk {

class CheckInKiosk;

class RegistrationFlow {
 public:
  explicit RegistrationFlow(CheckInKiosk& kiosk) : kiosk_(kiosk) {}

  // The whole registration for the date of birth `dob` (MM/DD/YYYY): ask, check, check in.
  // Cancelled, it tells the customer "New customer registration cancelled." and, on a line of
  // its own, to start again or see the staff (unless the walk-away reset closed it).
  void get_new_patient_info(const QString& dob);
  // OK of the registration dialog: accepts `dialog` when both names are given and the phone
  // number has ten digits; otherwise says what is missing and leaves the dialog open.
  void validate_and_accept(QDialog* dialog, const QList<QLineEdit*>& input_fields);

 private:
  CheckInKiosk& kiosk_;
};

}  // namespace kiosk
