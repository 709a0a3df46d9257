#pragma once
// The receipt's composer: the receipt value of one check-in (its lines in the customer's
// language, one fixed line in English for the staff, the check-in number, the barcode data) and
// the claims summary. Pure functions of their inputs; the translated words come in as values.

#include "checkin/prescription_counts.h"
#include "receipt/receipt.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace kiosk {

class Patient;

// The receipt's words in the customer's language: the text of every key of receipt_keys(),
// looked up by the screen when the check-in is printed, and the language's code (for the date
// written out in full).
struct ReceiptLabels {
  QString language;
  QHash<QString, QString> texts;

  // The text of `key`; the key itself when the screen gave none.
  QString text(const QString& key) const { return texts.value(key, key); }
};

// Every key the receipt's customer lines are written from: the headings, each state's name and
// meaning (in the counts' order), and the lines that carry a number.
QStringList receipt_keys();

// The four counts in brace form, keys in their fixed order:
// {'Ready for Pickup': 3, 'Billing': 0, 'Dispensing': 1, 'Filed Rx': 0}
// (the counts' own log form; the receipt writes each state on a line of its own).
QString claims_summary(const ClaimsInfo& claims_info);

// The fixed English line for the pharmacy staff, the same in every language:
// "Staff: check-in 42, patient 12345, kiosk checkin" (a new customer's patient reads NEW, no
// number reads none).
QString staff_line(std::optional<std::int64_t> checkin_number, const QString& patient_no);

// The receipt of a recorded check-in, top to bottom:
//   "Customer checked in:"; the name (NULL shows as nothing); "Date of Birth: 03/07/1985 (March
//   7, 1985)"; "Your prescriptions at this store:"; one line per state whose count is not 0,
//   "Ready for pickup: 3 — ready at the pharmacy counter now" (or one line saying none is
//   waiting); the new prescriptions from the doctor's office (or that they could not be
//   checked); the staff line.
// Every line but the staff line is in `labels`' language. `checkin_number` goes with it, and for
// a known customer the barcode data (the plain patient number followed by +'^'); a new
// customer's receipt has no barcode.
Receipt receiptmsg(const Patient& patient, std::optional<std::int64_t> checkin_number, const ClaimsInfo& claims_info,
                   std::optional<std::int64_t> presmsg_info, const ReceiptLabels& labels);

}  // namespace kiosk
