#include "checkin/receipt_text.h"

#include "checkin/patient.h"
#include "checkin/patient_format.h"
#include "receipt/code128_barcode.h"

#include <QStringList>

namespace kiosk {
namespace {

// Written the way the log writes list items: single quotes, every backslash doubled.
QString quoted(const QString& text) {
  QString escaped = text;
  escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

}  // namespace

QString claims_summary(const ClaimsInfo& claims_info) {
  QStringList entries;
  for (std::size_t i = 0; i < ClaimsInfo::kKeys.size(); ++i) {
    entries << quoted(QString::fromLatin1(ClaimsInfo::kKeys[i])) + QStringLiteral(": ") +
                   QString::number(claims_info.counts[i]);
  }
  return QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}');
}

Receipt receiptmsg(const Patient& patient, std::optional<std::int64_t> checkin_number, const ClaimsInfo& claims_info,
                   std::optional<std::int64_t> presmsg_info, const ReceiptLabels& labels) {
  const QString first_name = plain_text(patient.value_or(QStringLiteral("FNAME"), DbMissing{}));
  const QString last_name = plain_text(patient.value_or(QStringLiteral("LNAME"), DbMissing{}));
  const QString patient_no = plain_text(patient.value_or(QStringLiteral("PATIENTNO"), QString()));
  const QString dob = convert_dob_format(patient.value_or(QStringLiteral("DOB"), DbMissing{}));

  Receipt receipt;
  receipt.lines = {
      labels.checked_in + QLatin1Char(':'),
      first_name + QLatin1Char(' ') + last_name + QStringLiteral(" (") + patient_no + QLatin1Char(')'),
      labels.date_of_birth + QStringLiteral(": ") + dob,
      QStringLiteral("RX Information:"),
      claims_summary(claims_info),
      QStringLiteral("No. of New RX: ") + (presmsg_info ? QString::number(*presmsg_info) : QStringLiteral("None")),
      QStringLiteral("Reason: kiosk checkin"),
  };
  receipt.checkin_number = checkin_number;
  if (!patient.is_new_customer()) receipt.barcode_data = receipt_barcode_data(patient_no);
  return receipt;
}

}  // namespace kiosk
