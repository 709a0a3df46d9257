#pragma once
// PatientLookup: the answer of one patient lookup, a value owned by whoever asked. A lookup tells
// three outcomes apart: the customer was found, the store database answered that there is no such
// customer, or the database could not be asked at all (no connection, a driver error, a
// time-out). The last is never a "not found": acting on it as one would register an existing
// customer a second time.

#include "checkin/patient.h"

#include <optional>
#include <utility>

namespace kiosk {

class PatientLookup {
 public:
  enum class Outcome { found, not_found, unavailable };

  static PatientLookup found(Patient patient) { return PatientLookup(Outcome::found, std::move(patient)); }
  static PatientLookup not_found() { return PatientLookup(Outcome::not_found, std::nullopt); }
  static PatientLookup unavailable() { return PatientLookup(Outcome::unavailable, std::nullopt); }

  Outcome outcome() const { return outcome_; }
  bool is_found() const { return outcome_ == Outcome::found; }
  bool is_unavailable() const { return outcome_ == Outcome::unavailable; }
  // The customer found; only when is_found().
  const Patient& patient() const { return *patient_; }

 private:
  PatientLookup(Outcome outcome, std::optional<Patient> patient) : outcome_(outcome), patient_(std::move(patient)) {}

  Outcome outcome_;
  std::optional<Patient> patient_;
};

}  // namespace kiosk
