#pragma once
// PatientLookup: the answer of one patient lookup, a value owned by whoever asked. A lookup tells
// four outcomes apart: the customer was found; the proofs given match several customers (twins
// on one household phone, a parent and child), who must be told apart before anyone is checked
// in; the store database answered that there is no such customer; or the database could not be
// asked at all (no connection, a driver error, a time-out). The last is never a "not found":
// acting on it as one would register an existing customer a second time.

#include "checkin/patient.h"

#include <optional>
#include <utility>
#include <vector>

namespace kiosk {

class PatientLookup {
 public:
  enum class Outcome { found, several, not_found, unavailable };

  // The most rows a look-up that may match several customers reads: with two, the customers
  // found are all there are, and a first name can tell them apart; a third says there are more
  // than the kiosk tells apart.
  static constexpr std::size_t kMostCandidates = 3;

  static PatientLookup found(Patient patient) { return PatientLookup(Outcome::found, {std::move(patient)}); }
  // Two or more rows, as read (at most kMostCandidates).
  static PatientLookup several(std::vector<Patient> patients) {
    return PatientLookup(Outcome::several, std::move(patients));
  }
  static PatientLookup not_found() { return PatientLookup(Outcome::not_found, {}); }
  static PatientLookup unavailable() { return PatientLookup(Outcome::unavailable, {}); }

  Outcome outcome() const { return outcome_; }
  bool is_found() const { return outcome_ == Outcome::found; }
  bool is_several() const { return outcome_ == Outcome::several; }
  bool is_unavailable() const { return outcome_ == Outcome::unavailable; }
  // The customer found; only when is_found().
  const Patient& patient() const { return patients_.front(); }
  // The customers the proofs match; when is_several(), two or more.
  const std::vector<Patient>& candidates() const { return patients_; }
  // Whether candidates() holds every customer that matched: fewer rows than kMostCandidates.
  bool has_every_candidate() const { return patients_.size() < kMostCandidates; }

 private:
  PatientLookup(Outcome outcome, std::vector<Patient> patients) : outcome_(outcome), patients_(std::move(patients)) {}

  Outcome outcome_;
  std::vector<Patient> patients_;
};

}  // namespace kiosk
