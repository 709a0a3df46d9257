#pragma once
// PeakResidentGrowth: how far this process's resident memory rose above its level at
// construction, at its highest, for checks that a call streams what it handles instead of
// holding it. Measured outside AddressSanitizer builds:
//   - on Linux exactly: the peak (VmHWM) is reset through /proc at construction;
//   - on Windows as a bound from above: the peak working set cannot be reset, so the growth is
//     the process's peak working set since it started, less its working set at construction. A
//     peak reached before construction counts too, so the bound never hides growth; it is exact
//     whenever the call under test sets a new peak. Wine reports the same counters from the
//     Linux process's VmHWM and VmRSS.
// Elsewhere nothing is measured.

#include <QtGlobal>

#include <optional>

namespace kiosk::testing {

class PeakResidentGrowth {
 public:
  // Notes the present resident size (and on Linux resets the process's peak to it).
  PeakResidentGrowth();

  // Peak minus the size at construction, in bytes; empty where this cannot be measured.
  std::optional<qint64> bytes() const;

  // Whether this build measures at all (not under AddressSanitizer, on Linux and Windows).
  static bool measured_here();

 private:
  std::optional<qint64> start_;
};

}  // namespace kiosk::testing
