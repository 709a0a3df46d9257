#pragma once
// PickupCodeFlow: the customer typed a pickup code. Ask the birth year, look the patient up by
// code and year; when nobody is found, ask the house number and compare it with the address of
// the one patient the code and year give. Confirm, check in. Made on the stack for one entry; the
// kiosk must outlive it.

#include <QString>

namespace kiosk {

class CheckInKiosk;

class PickupCodeFlow {
 public:
  explicit PickupCodeFlow(CheckInKiosk& kiosk) : kiosk_(kiosk) {}

  // The whole path, top to bottom. A failure it does not handle itself is logged and shown as
  // the translated "An unexpected error occurred. Please try again."; nothing escapes.
  void process_pickup_code(const QString& code);
  // The second proof: the house number, which must begin the street address of the patient that
  // `code` and `birth_year` name.
  void get_address_number(const QString& code, const QString& birth_year);

 private:
  CheckInKiosk& kiosk_;
};

}  // namespace kiosk
