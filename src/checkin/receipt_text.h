#pragma once
// The receipt's composer: the receipt value of one check-in (its seven lines, the check-in
// number, the barcode data) and the claims summary printed on it. Pure functions of their inputs;
// the two translated words come in as values.

#include "checkin/prescription_counts.h"
#include "receipt/receipt.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace kiosk {

class Patient;

// The receipt's words in the kiosk's current language.
struct ReceiptLabels {
  QString checked_in;     // translated "Customer checked in"
  QString date_of_birth;  // translated "dobMonth"
};

// The four counts in brace form, keys in their fixed order:
// {'Ready for Pickup': 3, 'Billing': 0, 'Dispensing': 1, 'Filed Rx': 0}
QString claims_summary(const ClaimsInfo& claims_info);

// The receipt of a recorded check-in: the seven receipt lines, `checkin_number`, and for a known
// customer the barcode data (the plain patient number followed by +'^'); a new customer's
// receipt has no barcode.
Receipt receiptmsg(const Patient& patient, std::optional<std::int64_t> checkin_number, const ClaimsInfo& claims_info,
                   std::optional<std::int64_t> presmsg_info, const ReceiptLabels& labels);

}  // namespace kiosk
