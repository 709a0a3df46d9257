#pragma once
// The `printer` members that shape a printed receipt beyond its address: `status_check` and
// `width_dots`. Read once, when the screen is built; a plain value.

#include "receipt/code128_barcode.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace kiosk {

// A `printer` member holds a value the receipt printing cannot use. what() names the member.
class PrinterSettingsError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

struct PrinterSettings {
  static constexpr int kMinWidthDots = 96;
  static constexpr int kMaxWidthDots = 2048;

  bool status_check = true;  // `status_check`: ask the printer's status before and after the job
  int width_dots = kPrintableDots;  // `width_dots`: printable width; 576 for 80 mm paper, 384 for 58 mm
};

// The settings of the configuration's `printer` section; defaults for members that are missing
// or null, and for a missing section. Throws PrinterSettingsError for a `status_check` that is
// not true or false, or a `width_dots` that is not a whole number from kMinWidthDots to
// kMaxWidthDots.
PrinterSettings read_printer_settings(const nlohmann::ordered_json& config);

}  // namespace kiosk
