#pragma once
// PeakResidentGrowth: how far this process's resident memory rose above its level at
// construction, at its highest, for checks that a call streams what it handles instead of
// holding it. Measured on Linux (the peak is reset through /proc) outside AddressSanitizer
// builds; elsewhere nothing is measured.

#include <QtGlobal>

#include <optional>

namespace kiosk::testing {

class PeakResidentGrowth {
 public:
  // Resets the process's peak to its present resident size and notes that size.
  PeakResidentGrowth();

  // Peak minus the size at construction, in bytes; empty where this cannot be measured.
  std::optional<qint64> bytes() const;

 private:
  std::optional<qint64> start_;
};

}  // namespace kiosk::testing
