#pragma once
// ODBC connection strings: "KEY=value" pairs joined by ";", a value optionally in braces (a "}"
// inside doubled). Keys compare without regard to case.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kiosk::standin {

class ConnectionString {
 public:
  explicit ConnectionString(std::string_view text);
  // The value of `key` (any case), or nothing.
  std::optional<std::string> value(std::string_view key) const;

 private:
  std::map<std::string, std::string> values_;  // keys upper-cased
};

}  // namespace kiosk::standin
