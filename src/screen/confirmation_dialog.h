#pragma once
// The confirmation dialog every identification path ends in: the name and date of birth found,
// "Is this you?", Yes and No. The dialog lives on the stack of confirm_patient_info.

namespace kiosk {

class CheckInKiosk;
class Patient;

// Runs the dialog modally below the input group. True when the customer answered Yes. On No (or
// Escape) the customer is told "Check-in cancelled. Please try again or contact staff." unless
// the walk-away reset closed the dialog, when there is no one left to tell.
bool confirm_patient_info(CheckInKiosk& kiosk, const Patient& patient);

}  // namespace kiosk
