/*
 * Builds the text of a check-in receipt, and the claims and staff lines in fixed English.
 * receiptmsg cleans the patient's values, looks up each customer phrase through the labels with
 * its English text as the key, and puts the lines in order. The counts, ClaimsInfo::kKeys and
 * kStateMeanings are matched by index alone, so a change to the order of one must be made in the
 * others.
 */
#include "checkin/receipt_text.h"

#include "checkin/patient.h"
#include "checkin/patient_format.h"
#include "receipt/code128_barcode.h"
#include "shell/placeholder_text.h"
#include "shell/shown_text.h"

#include <QStringList>

#include <array>

namespace kiosk {
namespace {

// Each state's meaning for the customer, in the counts' order (ClaimsInfo::kKeys): what the
// state means for them and, where they have something to do, what that is.
constexpr std::array<const char*, 4> kStateMeanings = {
    "ready at the pharmacy counter now",
    "we are checking it with your insurance",
    "the pharmacist is preparing and checking it",
    "on file for later; ask us when you want it filled",
};

// These English phrases double as look-up keys for the labels: changing one here changes the key
// that its translation is found by.
constexpr char kCheckinNumber[] = "Check-in Number";
constexpr char kNoCheckinNumber[] = "none (please show this receipt at the counter)";
constexpr char kCheckedIn[] = "Customer checked in";
constexpr char kDateOfBirth[] = "Date of Birth";
constexpr char kHeading[] = "Your prescriptions at this store:";
// Filled with state name, count and meaning, in that order: "Billing: 2 — we are checking it with
// your insurance".
constexpr char kStateLine[] = "{0}: {1} — {2}";
constexpr char kNothingWaiting[] = "No prescriptions are waiting for you right now.";
constexpr char kNewPrescriptions[] = "New prescriptions from your doctor: {0}";
constexpr char kNewPrescriptionsUnknown[] =
    "We could not check for new prescriptions from your doctor. Please ask at the counter.";

// Written the way the log writes list items: single quotes, every backslash doubled.
QString quoted(const QString& text) {
  QString escaped = text;
  escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

// UTF-8 and not Latin-1, because kStateLine contains a dash outside Latin-1.
QString key(const char* text) { return QString::fromUtf8(text); }

}  // namespace

// Lists the phrases receiptmsg looks up, the state names and meanings included. A phrase added
// there has to be added here too, or this list no longer covers the receipt.
QStringList receipt_keys() {
  QStringList keys = {key(kCheckedIn), key(kDateOfBirth), key(kHeading), key(kStateLine), key(kNothingWaiting),
                      key(kNewPrescriptions), key(kNewPrescriptionsUnknown), key(kCheckinNumber), key(kNoCheckinNumber)};
  for (const char* state : ClaimsInfo::kKeys) keys << key(state);
  for (const char* meaning : kStateMeanings) keys << key(meaning);
  return keys;
}

// Zero counts are kept, unlike on the receipt: {'Ready for Pickup': 2, 'Billing': 0, 'Dispensing':
// 0, 'Filed Rx': 1}.
QString claims_summary(const ClaimsInfo& claims_info) {
  QStringList entries;
  for (std::size_t i = 0; i < ClaimsInfo::kKeys.size(); ++i) {
    entries << quoted(QString::fromLatin1(ClaimsInfo::kKeys[i])) + QStringLiteral(": ") +
                   QString::number(claims_info.counts[i]);
  }
  return QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}');
}

// Takes no labels, so it reads the same whatever language the customer chose: "Staff: check-in 17,
// patient 4711, kiosk checkin", or "check-in none" without a number.
QString staff_line(std::optional<std::int64_t> checkin_number, const QString& patient_no) {
  return QStringLiteral("Staff: check-in ") +
         (checkin_number ? QString::number(*checkin_number) : QStringLiteral("none")) +
         QStringLiteral(", patient ") + patient_no + QStringLiteral(", kiosk checkin");
}

Receipt receiptmsg(const Patient& patient, std::optional<std::int64_t> checkin_number, const ClaimsInfo& claims_info,
                   std::optional<std::int64_t> presmsg_info, const ReceiptLabels& labels) {
  // What came from the database, fit to stand among the receipt's own words on paper and screen.
  const QString first_name = shown_text(customer_text(patient.value_or(QStringLiteral("FNAME"), DbMissing{})));
  const QString last_name = shown_text(customer_text(patient.value_or(QStringLiteral("LNAME"), DbMissing{})));
  // This one cleaned value serves both the staff line and the barcode, so the two agree. A missing
  // column gives an empty text.
  const QString patient_no = plain_text(patient.value_or(QStringLiteral("PATIENTNO"), QString()));
  const QString dob = shown_text(dob_for_customer(patient.value_or(QStringLiteral("DOB"), DbMissing{}), labels.language));

  // The name line is trimmed after joining, so an empty first or last name leaves no stray blank
  // at the edge.
  Receipt receipt;
  receipt.lines = {
      labels.text(key(kCheckedIn)) + QLatin1Char(':'),
      (first_name + QLatin1Char(' ') + last_name).trimmed(),
      labels.text(key(kDateOfBirth)) + QStringLiteral(": ") + dob,
      labels.text(key(kHeading)),
  };
  bool any_waiting = false;
  for (std::size_t i = 0; i < ClaimsInfo::kKeys.size(); ++i) {
    // A state with nothing in it is left out: its meaning would tell the customer of a
    // prescription they do not have.
    if (claims_info.counts[i] == 0) continue;
    any_waiting = true;
    receipt.lines << fill_placeholders(labels.text(key(kStateLine)),
                                       {labels.text(key(ClaimsInfo::kKeys[i])),
                                        QString::number(claims_info.counts[i]), labels.text(key(kStateMeanings[i]))});
  }
  // Depends on the four claim counts alone; the line on new prescriptions follows in either case
  // and may still give a number above 0.
  if (!any_waiting) receipt.lines << labels.text(key(kNothingWaiting));
  // A count of 0 is a real answer and is printed as 0. An empty optional means the count could not
  // be read, and the customer is sent to the counter instead of being told there are none.
  receipt.lines << (presmsg_info ? fill_placeholders(labels.text(key(kNewPrescriptions)), {QString::number(*presmsg_info)})
                                 : labels.text(key(kNewPrescriptionsUnknown)));
  receipt.lines << staff_line(checkin_number, patient_no);
  receipt.checkin_number = checkin_number;
  receipt.number_label = labels.text(key(kCheckinNumber));
  receipt.no_number = labels.text(key(kNoCheckinNumber));
  // A new customer's receipt leaves barcode_data as Receipt initialises it, since their patient
  // number does not identify a record.
  if (!patient.is_new_customer()) receipt.barcode_data = receipt_barcode_data(patient_no);
  return receipt;
}

}  // namespace kiosk
