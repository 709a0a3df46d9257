#pragma once
// The store-database half of a check-in: the customer's claims counted by state and the new
// electronic prescriptions waiting for them. Both take their inputs by value, read only, never
// commit, and close their one connection on every path.

#include "odbc/db_value.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace kiosk {

class CheckInProcessor;

// The four claim counts, always in this order:
// "Ready for Pickup", "Billing", "Dispensing", "Filed Rx".
struct ClaimsInfo {
  static constexpr std::array<const char*, 4> kKeys = {"Ready for Pickup", "Billing", "Dispensing", "Filed Rx"};
  std::array<std::int64_t, 4> counts{0, 0, 0, 0};
  friend bool operator==(const ClaimsInfo&, const ClaimsInfo&) = default;
};

// The four counts, read with one statement; all four 0 without a connection or after a driver
// error. Throws ConfigurationError for a store id without a `stores` entry.
ClaimsInfo get_claims_info(const CheckInProcessor& processor, const DbValue& patient_no, const QString& store_id);

// Unprocessed electronic prescriptions of the last two days: by date of birth and last name,
// or for patient number "NEW" by date of birth and the last four phone characters. nullopt on
// any failure (logged). Throws only ConfigurationError for a store id without a `stores` entry.
std::optional<std::int64_t> get_presmsg_info(const CheckInProcessor& processor, const DbValue& patient_no,
                                             const DbValue& dob, const DbValue& last_name,
                                             const QString& last_four_phone, const QString& store_id);

}  // namespace kiosk
