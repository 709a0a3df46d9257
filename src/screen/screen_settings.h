#pragma once
// The configuration values that the kiosk screen reads itself, checked once when the screen is
// built: the screen's own keys and the `printer` section. A plain value; nothing in it changes
// afterwards.

#include "checkin/receipt_printer.h"

#include <QString>
#include <QTimeZone>
#include <QVariant>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace kiosk {

// A configuration key that only the screen reads is missing or unusable (`store_id`,
// `default_language`, the own store's `store`, the `printer` section, a `dialpad` member), or
// `client_timezone` names no known zone. what() names the problem, for example
// "Missing configuration key: 'default_language'". The screen cannot be built; start-up stops.
class ScreenConfigurationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ScreenSettings {
  QTimeZone client_timezone;  // `client_timezone`, "America/New_York" when absent
  QString store_id;           // `store_id`
  QString store_name;         // `stores`.<store_id>.`store`
  QString default_language;   // `default_language`
  nlohmann::ordered_json dialpad_api_key, dialpad_from_number, dialpad_user_id, dialpad_sender_group_id;
  // `printer`: `ip` ("virtual" when absent), `port` as configured (number or text, 0 when absent),
  // `status_check` and `width_dots` (an unusable one is kept in the target, reported by each print).
  PrinterTarget printer;
};

// Reads the screen's settings from the configuration record. Throws ScreenConfigurationError
// naming the first problem: a missing `store_id`, `default_language`, `stores` entry or its
// `store`, `dialpad` member or `printer` section, a value of the wrong JSON type, or a
// `client_timezone` that names no known zone.
ScreenSettings read_screen_settings(const nlohmann::ordered_json& config);

}  // namespace kiosk
