#pragma once
// The four patient look-ups of the identification paths. Each takes its inputs by value, opens
// its own connection through `processor`, gives the first matching row and closes everything
// before it returns, so it may run on any thread.

#include "checkin/patient_lookup.h"

#include <QString>

#include <vector>

namespace kiosk {

class CheckInProcessor;
struct OdbcColumn;

// Each gives the one matching row as found, no row as not found (logged, the customer's date of
// birth, birth year and digits masked), and no connection, a driver error or a time-out as
// unavailable (logged): never as not found. The two look-ups by date of birth give two or more
// rows (up to PatientLookup::kMostCandidates) as several; those by patient number read the first
// row only. The one exception is a
// value the server refuses to convert (SQLSTATE class 22: letters for a numeric patient number,
// a month 13), which no row can match: not found. Only ConfigurationError from the connection
// string reaches the caller, before anything is connected.
PatientLookup verify_patient_by_number(const CheckInProcessor& processor, const QString& store_id,
                                       const QString& patient_no);
PatientLookup verify_patient_by_number_and_year(const CheckInProcessor& processor, const QString& patient_no,
                                                const QString& birth_year, const QString& store_id);
PatientLookup verify_patient_by_dob_and_phone(const CheckInProcessor& processor, const QString& dob,
                                              const QString& last_four_digits, const QString& store_id);
PatientLookup verify_patient_by_dob_and_address(const CheckInProcessor& processor, const QString& dob,
                                                const QString& address_number, const QString& store_id);

// One field per column, under the column's own name, in column order.
Patient create_patient_object(const std::vector<DbValue>& row, const std::vector<OdbcColumn>& columns);

}  // namespace kiosk
