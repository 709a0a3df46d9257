#include "checkin/receipt_text.h"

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

// The check-in number is deliberately unused: the printed receipt never carries it (the on-screen
// receipt adds it itself).
QString CheckInProcessor::receiptmsg(const Patient& patient, std::optional<std::int64_t> /*checkin_number*/,
                                     const ClaimsInfo& claims_info, std::optional<std::int64_t> presmsg_info) const {
  const QString first_name = plain_text(patient.value_or(QStringLiteral("FNAME"), DbMissing{}));
  const QString last_name = plain_text(patient.value_or(QStringLiteral("LNAME"), DbMissing{}));
  const QString patient_no = plain_text(patient.value_or(QStringLiteral("PATIENTNO"), QString()));
  const QString dob = convert_dob_format(patient.value_or(QStringLiteral("DOB"), DbMissing{}));

  const QStringList lines = {
      translate(QStringLiteral("Customer checked in")) + QLatin1Char(':'),
      first_name + QLatin1Char(' ') + last_name + QStringLiteral(" (") + patient_no + QLatin1Char(')'),
      translate(QStringLiteral("dobMonth")) + QStringLiteral(": ") + dob,
      QStringLiteral("RX Information:"),
      claims_summary(claims_info),
      QStringLiteral("No. of New RX: ") + (presmsg_info ? QString::number(*presmsg_info) : QStringLiteral("None")),
      QStringLiteral("Reason: kiosk checkin"),
  };
  return lines.join(QLatin1Char('\n'));
}

}  // namespace kiosk
