#pragma once
// How a patient's values are shown: the date of birth as MM/DD/YYYY and written out, a value as
// the customer reads it. Pure functions (the first logs what it cannot read).

#include "odbc/db_value.h"

#include <QDate>
#include <QString>

#include <optional>

namespace kiosk {

// Any date-of-birth value as MM/DD/YYYY; what it cannot read it logs and passes on as text.
QString convert_dob_format(const DbValue& dob);
// The calendar date of a date-of-birth value, nullopt when it is not one. Logs nothing.
std::optional<QDate> dob_date(const DbValue& dob);
// `date` written out with the month's name as `language` ("en", "es", "sch", "tch") writes it:
// "March 7, 1985", "7 de marzo de 1985", "1985年3月7日". Any other code writes English.
QString long_date(const QDate& date, const QString& language);
// The date of birth as a customer reads it: MM/DD/YYYY, the digits they typed, followed by the
// long date in parentheses, "03/07/1985 (7 de marzo de 1985)"; only the digits form when the
// value is no date.
QString dob_for_customer(const DbValue& dob, const QString& language);
// A value shown to the customer: NULL and a missing field show as nothing, never as "None".
QString customer_text(const DbValue& value);

}  // namespace kiosk
