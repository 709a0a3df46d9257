#pragma once
// Personal data in the log. A kiosk PC's log files can be read by whoever opens its user profile,
// so a log line never carries a customer's name, date of birth or phone digits in clear: it
// carries what these functions make of them. The patient number and the store stay in clear, so
// that the staff can still trace a visit. Plain functions; no state.

#include <QString>
#include <QStringView>

namespace kiosk::log {

// A name as its initials, each followed by a point: "Ana" gives "A.", "Mary Ann" gives "M. A.",
// "GARCÍA-LÓPEZ" gives "G.". Nothing gives nothing.
QString masked_name(QStringView name);

// A date of birth, phone digits or an address number as its shape: every letter and digit a star,
// every other character kept, so "01/05/1980" gives "**/**/****" and "1234" gives "****". The
// line still shows what kind of entry it was and how long, never what it was.
QString masked_digits(QStringView text);

}  // namespace kiosk::log
