#pragma once
// Recording a check-in: the counts, the store's next check-in number and the numbered record in
// the check-in database. Every operation takes its inputs by value and borrows its connections
// through `processor` (given back on every path), so it may run on any thread; none of them
// talks to the customer. The number and the record are one batch and one transaction.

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
// it carries (none when nothing was written).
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

// The counts (none of the claims for a new customer), the new prescriptions and the numbered
// record with the reason "kiosk checkin" ("new customer kiosk checkin" for a new customer), the
// three at the same time on three connections. Never throws: a store id without a `stores` entry
// ends the check-in before anything is asked or written; any other failure no step handles
// itself ends it with `failure` set, naming the first step that failed (the counts before the
// record); nothing written is undone.
CheckinOutcome process_checkin(const CheckInProcessor& processor, const Patient& patient, const QString& store_id);

// Takes the store's next number and writes the record carrying it, in one batch on one
// connection: the counter advanced, or the store's first row made holding 2, and the record, in
// one transaction. Gives success and the number. No check-in connection, or a driver error
// anywhere in the batch (the counter's value not convertible to a whole number among them): no
// success, no number, and nothing written: the counter stays where it was. Throws
// ConfigurationError without a `checkin` section.
CheckinRecordResult insert_checkin_record(const CheckInProcessor& processor, const Patient& patient,
                                          const QString& store_id, const QString& reason);

}  // namespace kiosk
