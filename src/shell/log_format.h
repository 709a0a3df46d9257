#pragma once
// Line formats of the program-wide log, shared by the set-up and the fall-back console sink.
// This header is for the shell library and tests; it exposes spdlog on purpose.

#include <spdlog/formatter.h>

#include <memory>
#include <string>
#include <string_view>

namespace kiosk::log {

inline constexpr const char* kRootLoggerName = "root";

// The message as the log writes it: every control character is escaped, so that a value from
// outside (a server's answer, a printer's reply, a database's error text) can neither end the
// line nor start a forged one. Line feed, carriage return and tab become \n, \r and \t; any other
// C0 character and DEL become \xHH; the C1 controls and the Unicode line and paragraph separators
// become \uHHHH. Everything else, backslashes and invalid UTF-8 included, is kept as it is.
std::string escape_control_characters(std::string_view message);

// "2024-03-15 14:25:30,123 - root - INFO - text", level names DEBUG/INFO/WARNING/ERROR.
std::unique_ptr<spdlog::formatter> make_file_formatter();

// "ERROR:root:text", for the fall-back sink on standard error.
std::unique_ptr<spdlog::formatter> make_fallback_formatter();

// Replaces the default logger with the fall-back: one stderr sink, WARNING and ERROR only.
void install_fallback_logger();

// The level's name as the log writes it (DEBUG, INFO, WARNING, ERROR).
const char* level_name(spdlog::level::level_enum level);

}  // namespace kiosk::log
