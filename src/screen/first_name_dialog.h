#pragma once
// The first-name step of the date-of-birth path: when the date of birth and the phone digits (or
// the house number) match more than one customer, the kiosk shows no name, asks for the first
// name on the on-screen keyboard and goes on only with the one customer it names. The dialog
// lives on the stack of the call and is gone once it closes.

#include "checkin/patient.h"

#include <optional>

namespace kiosk {

class CheckInKiosk;
class PatientLookup;

// For a look-up that matched several customers (`lookup.is_several()`; `proofs` names what
// matched, for the log): the one candidate whose first name is the one the customer typed,
// without regard to case or accents. Nothing when the customer cancels or walks away (no message),
// or when the name matches none of them or more than one, or more customers matched than the
// look-up read: the customer is then sent to the staff. Each ending writes a WARNING with the
// number of customers found and of first names matched, and nothing personal.
std::optional<Patient> choose_by_first_name(CheckInKiosk& kiosk, const PatientLookup& lookup, const char* proofs);

}  // namespace kiosk
