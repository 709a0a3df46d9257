#pragma once
// The text printed on a check-in receipt: the claims summary and the seven receipt lines
// (CheckInProcessor::receiptmsg, defined in receipt_text.cpp). Pure functions of their inputs.

#include "checkin/checkin_processor.h"

#include <QString>

namespace kiosk {

// The four counts in brace form, keys in their fixed order:
// {'Ready for Pickup': 3, 'Billing': 0, 'Dispensing': 1, 'Filed Rx': 0}
QString claims_summary(const ClaimsInfo& claims_info);

}  // namespace kiosk
