#pragma once
// Recording a check-in: the counts, the store's next check-in number and the numbered record in
// the check-in database. Every operation takes its inputs by value, opens its own connections
// through `processor` and closes them on every path, so it may run on any thread; none of them
// talks to the customer. The counter works on a second connection of its own and commits before
// the record is inserted.

#include "checkin/failure_trace.h"
#include "checkin/prescription_counts.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

namespace kiosk {

class CheckInProcessor;
class Patient;

// What writing a check-in record gave: whether the record is committed, and the check-in number
// it carries (none when the counter failed, or when nothing was written).
struct CheckinRecordResult {
  bool success = false;
  std::optional<std::int64_t> checkin_number;
  friend bool operator==(const CheckinRecordResult&, const CheckinRecordResult&) = default;
};

// What one check-in gave, step by step. A step that failed unexpectedly ends it: `failure` says
// which and why, and the steps after it did not run (their values stay empty).
struct CheckinOutcome {
  bool new_customer = false;
  ClaimsInfo claims_info;                    // all 0 for a new customer
  std::optional<std::int64_t> presmsg_info;  // none when it could not be counted
  CheckinRecordResult record;
  std::optional<UnexpectedFailure> failure;
  // How long the counts and the record took (0 for a step that did not run).
  std::chrono::duration<double> counts_took{};
  std::chrono::duration<double> record_took{};

  // True when the record is committed: only then may the customer be told they are checked in.
  bool recorded() const { return !failure && record.success; }
};

// The counts (none of the claims for a new customer), then the numbered record with the reason
// "kiosk checkin" ("new customer kiosk checkin" for a new customer). Never throws: a failure no
// step handles itself (a counter row that is not a whole number, a store id without a `stores`
// entry) ends the check-in with `failure` set; nothing written is undone.
CheckinOutcome process_checkin(const CheckInProcessor& processor, const Patient& patient, const QString& store_id);

// Writes the record on a connection of its own; gives success and the check-in number it
// carries (nullopt when the counter failed: the record is then written without one). No
// check-in connection: no success, no number, and the counter untouched. A driver error in the
// insert or commit: no success, no number, and the number already taken stays spent. Throws
// ConfigurationError without a `checkin` section, std::invalid_argument for a counter row that
// is not a whole number.
CheckinRecordResult insert_checkin_record(const CheckInProcessor& processor, const Patient& patient,
                                          const QString& store_id, const QString& reason);

// Advances the store's counter atomically in a transaction of its own (a locked read, then
// UPDATE, or INSERT of the store's first row holding 2) and gives the new number; nullopt after
// logging a driver error or without a connection. Throws std::invalid_argument when the stored
// value is not a whole number (nothing is changed then).
std::optional<std::int64_t> get_next_checkin_count(const CheckInProcessor& processor, const QString& store_id);

}  // namespace kiosk
