/*
 * Reads the `printer` section into a PrinterSettings value. It starts from the struct's defaults
 * and overwrites a member once its JSON value has passed the check, so a caller gets either a
 * complete set or a PrinterSettingsError.
 */
#include "checkin/printer_settings.h"

#include <cstdint>
#include <string>

namespace kiosk {

PrinterSettings read_printer_settings(const nlohmann::ordered_json& config) {
  PrinterSettings settings;
  const auto section = config.find("printer");
  if (section == config.end() || !section->is_object()) return settings;

  // Checked before the width: when both members are unusable, the error names `status_check`.
  if (const auto check = section->find("status_check"); check != section->end() && !check->is_null()) {
    if (!check->is_boolean()) throw PrinterSettingsError("'status_check' in 'printer' is not true or false");
    settings.status_check = check->get<bool>();
  }
  if (const auto width = section->find("width_dots"); width != section->end() && !width->is_null()) {
    // Only a JSON integer; one too large for 64 bits comes out negative and is refused as well.
    const std::int64_t value = width->is_number_integer() ? width->get<std::int64_t>() : 0;
    // A float or a string is refused however whole it looks: 576.0 and "576" both fail the type
    // test, while 96 and 2048 themselves pass.
    if (!width->is_number_integer() || value < PrinterSettings::kMinWidthDots ||
        value > PrinterSettings::kMaxWidthDots) {
      throw PrinterSettingsError("'width_dots' in 'printer' is not a whole number from " +
                                 std::to_string(PrinterSettings::kMinWidthDots) + " to " +
                                 std::to_string(PrinterSettings::kMaxWidthDots));
    }
    settings.width_dots = static_cast<int>(value);
  }
  return settings;
}

}  // namespace kiosk
