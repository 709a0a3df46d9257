/*
 * Gathers the events of one visit into a single check-in count. begin and end bracket the visit
 * and may nest; in between, looked_up, checked_in and failed each set or clear outcome_, so the
 * last of them decides. Step times, lookup results, receipts and up or down states go to metrics_
 * at once, while the outcome waits for the outermost end.
 */
#include "screen/visit_metrics.h"

#include "checkin/checkin_recording.h"
#include "checkin/patient_lookup.h"
#include "checkin/printer_status_poll.h"
#include "receipt/printer_connection.h"

namespace kiosk {

void VisitMetrics::begin() {
  // A nested begin only raises the depth and keeps what the visit has gathered so far; each begin
  // needs its own end, or the count is never reached.
  if (depth_++ > 0) return;
  looked_up_ = false;
  outcome_.reset();
}

void VisitMetrics::end() {
  if (--depth_ > 0) return;
  if (outcome_) {
    metrics_.count_checkin(*outcome_);
  } else if (looked_up_) {
    // The last lookup gave found or several and nothing followed it. A visit without any lookup
    // counts nothing.
    metrics_.count_checkin(metric::CheckinOutcome::cancelled);
  }
  looked_up_ = false;
  outcome_.reset();
}

void VisitMetrics::looked_up(metric::LookupPath path, const PatientLookup& lookup, bool own_store,
                             std::chrono::duration<double> took) {
  metrics_.observe_step(metric::Step::lookup, took);
  looked_up_ = true;
  switch (lookup.outcome()) {
    case PatientLookup::Outcome::found:
      metrics_.count_lookup(path, metric::LookupResult::found);
      outcome_.reset();  // found at last: what follows decides
      break;
    case PatientLookup::Outcome::several:
      // Not one customer found: their own result. The first name then decides, or the staff.
      metrics_.count_lookup(path, metric::LookupResult::several);
      outcome_.reset();
      break;
    case PatientLookup::Outcome::not_found:
      metrics_.count_lookup(path, metric::LookupResult::not_found);
      // Provisional: a later lookup that finds the customer clears it. Not found, then found and
      // checked in, counts one check-in but two lookups.
      outcome_ = metric::CheckinOutcome::not_found;
      break;
    case PatientLookup::Outcome::unavailable:
      metrics_.count_lookup(path, metric::LookupResult::unavailable);
      outcome_ = metric::CheckinOutcome::unavailable;
      break;
  }
  // When own_store is false the store's state keeps its last value, whatever the lookup gave.
  if (own_store) metrics_.set_database_up(metric::Database::store, !lookup.is_unavailable());
}

void VisitMetrics::checked_in(const CheckinOutcome& outcome) {
  looked_up_ = true;
  metrics_.observe_step(metric::Step::counts, outcome.counts_took);
  // A zero time adds no sample, which would otherwise pull the step's times down.
  if (outcome.record_took.count() > 0) metrics_.observe_step(metric::Step::record, outcome.record_took);
  if (outcome.recorded()) {
    outcome_ = outcome.new_customer ? metric::CheckinOutcome::new_customer : metric::CheckinOutcome::checked_in;
  } else {
    outcome_ = metric::CheckinOutcome::failed;
  }
  // An unexpected failure before the record says nothing about the check-in database.
  if (!outcome.failure) metrics_.set_database_up(metric::Database::checkin, outcome.record.success);
}

void VisitMetrics::printed(const std::optional<PrintOutcome>& outcome) {
  if (!outcome) {
    metrics_.count_receipt(metric::ReceiptWhere::screen);
    return;
  }
  // Failed prints are timed too, though their receipt counts as shown on the screen.
  metrics_.observe_step(metric::Step::print, outcome->took);
  metrics_.count_receipt(outcome->failure ? metric::ReceiptWhere::screen : metric::ReceiptWhere::printer);
  // An outcome that tells no state leaves the last reported one in place.
  if (const std::optional<metric::PrinterState> state = printer_state_after(*outcome)) metrics_.set_printer_state(*state);
}

void VisitMetrics::failed() {
  looked_up_ = true;
  outcome_ = metric::CheckinOutcome::failed;
}

}  // namespace kiosk
