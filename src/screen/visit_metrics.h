#pragma once
// VisitMetrics: one customer's visit as the kiosk's metrics count it, from an entry on the home
// page until the action it started has ended. The flows report what happened (each look-up's
// result, the check-in's outcome, the receipt, an unexpected failure); the end of the visit counts it once, by
// the last thing reported: a visit that looked someone up and ended without a check-in, a
// not-found or an unavailable database was cancelled (the customer said No, walked away, or
// matched several customers and was sent to the staff: the look-up counts as several). A
// visit that ended before any look-up is not counted. Owned by the kiosk screen; GUI thread only.

#include "shell/kiosk_metrics.h"

#include <chrono>
#include <optional>

namespace kiosk {

class PatientLookup;
struct CheckinOutcome;
struct PrintOutcome;

class VisitMetrics {
 public:
  explicit VisitMetrics(KioskMetrics& metrics) : metrics_(metrics) {}
  VisitMetrics(const VisitMetrics&) = delete;
  VisitMetrics& operator=(const VisitMetrics&) = delete;

  // While alive, a visit is under way; the outermost scope's end counts it. Nested scopes (an
  // action started inside another) belong to the same visit.
  class Scope {
   public:
    explicit Scope(VisitMetrics& visit) : visit_(visit) { visit_.begin(); }
    ~Scope() { visit_.end(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    VisitMetrics& visit_;
  };

  // A look-up on `path` gave `lookup` after `took`. `own_store`: it asked the kiosk's own store
  // database, whose state it then is (another store's answer says nothing about it).
  void looked_up(metric::LookupPath path, const PatientLookup& lookup, bool own_store,
                 std::chrono::duration<double> took);
  // The check-in's outcome: checked in (a new customer or not) once the record is committed,
  // failed otherwise; the check-in database's state from the record.
  void checked_in(const CheckinOutcome& outcome);
  // Where the receipt went: to the printer, as `outcome` says (on screen after a failure), or on
  // screen without a network printer (nullopt). The printer's state from what it answered.
  void printed(const std::optional<PrintOutcome>& outcome);
  // An unexpected failure ended the action.
  void failed();

 private:
  void begin();
  void end();

  KioskMetrics& metrics_;
  int depth_ = 0;
  bool looked_up_ = false;
  std::optional<metric::CheckinOutcome> outcome_;
};

}  // namespace kiosk
