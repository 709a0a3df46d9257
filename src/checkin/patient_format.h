#pragma once
// How a patient's values are shown and checked: the date of birth as MM/DD/YYYY, a typed phone
// number as ten digits. Pure functions (the first logs what it cannot read).

#include "odbc/db_value.h"

#include <QString>

#include <optional>

namespace kiosk {

// Any date-of-birth value as MM/DD/YYYY; what it cannot read it logs and passes on as text.
QString convert_dob_format(const DbValue& dob);
// Ten digits, or nullopt.
std::optional<QString> validate_phone_number(const QString& phone);

}  // namespace kiosk
