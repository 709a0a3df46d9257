#pragma once
// The one configuration error that reaches callers: a store id without a `stores` entry, or an
// entry without a member a connection needs. what() is the missing key in single quotes.

#include <stdexcept>
#include <string>

namespace kiosk {

class ConfigurationError : public std::runtime_error {
 public:
  explicit ConfigurationError(const std::string& missing_key) : std::runtime_error("'" + missing_key + "'") {}
};

}  // namespace kiosk
