// kiosk-config pin-hash: the staff PIN from standard input in, its salted hash out, ready for
// KIOSK_STAFF_PIN_HASH or staff_pin_hash in deployment.ini. The PIN is read from standard input,
// never from the command line, where other users and the shell's history would see it.
#include "command_line.h"
#include "verbs.h"

#include "shell/staff_pin.h"

#include <QString>

#include <cstdio>
#include <exception>

namespace kiosk::config_tool {

int verb_pin_hash(const Arguments& args) {
  if (!args.empty()) return usage_error("pin-hash", "unexpected argument " + args.front());
  std::string pin = read_standard_input();
  if (!pin.empty() && pin.back() == '\n') pin.pop_back();
  if (!pin.empty() && pin.back() == '\r') pin.pop_back();
  const QString text = QString::fromStdString(pin);
  if (!staff_pin::is_valid_pin(text)) {
    return failure("pin-hash", "the PIN must be " + std::to_string(staff_pin::kMinPinDigits) + " to " +
                                   std::to_string(staff_pin::kMaxPinDigits) + " digits");
  }
  try {
    std::printf("%s\n", staff_pin::make_hash(text).toStdString().c_str());
  } catch (const std::exception& e) {
    return failure("pin-hash", e.what());
  }
  return 0;
}

}  // namespace kiosk::config_tool
