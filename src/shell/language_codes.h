#pragma once
// The languages the kiosk speaks, by the codes of DTLang.json and the configuration's
// default_language, in the order the home page offers them.

#include <array>
#include <string_view>

namespace kiosk {

inline constexpr std::array<std::string_view, 4> kLanguageCodes = {"en", "sch", "tch", "es"};

// True for one of kLanguageCodes, exactly as written.
constexpr bool is_language_code(std::string_view code) {
  for (std::string_view known : kLanguageCodes) {
    if (known == code) return true;
  }
  return false;
}

}  // namespace kiosk
