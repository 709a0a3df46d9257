#pragma once
// The patient lookup by number written straight on the ODBC C API, as a yardstick for the
// kiosk's own layer: the same connect, prepare, bind, execute, describe, fetch and close.

#include <QString>

namespace kiosk::bench {

// Connects with `connection_string`, runs the lookup for `patient_no`, reads every column of
// the first row and closes everything. Returns the number of columns read (0: no row);
// throws std::runtime_error on any failure.
int direct_odbc_lookup(const QString& connection_string, const QString& patient_no);

}  // namespace kiosk::bench
