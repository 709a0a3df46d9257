#include "shell/log.h"

#include "shell/log_format.h"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

namespace kiosk::log {
namespace {

// Until setup_logging() has attached its sinks, the program-wide log is the fall-back console
// sink on standard error: LEVEL:root:message, WARNING and ERROR only.
spdlog::logger& root() {
  static const bool fallback_installed = [] {
    if (spdlog::default_logger()->name() != kRootLoggerName) {
      install_fallback_logger();
    }
    return true;
  }();
  (void)fallback_installed;
  return *spdlog::default_logger_raw();
}

}  // namespace

// Every line passes here, and every sink (the file, the console, the fall-back) gets the same
// one-line text.
void debug(const std::string& message) { root().debug(escape_control_characters(message)); }
void info(const std::string& message) { root().info(escape_control_characters(message)); }
void warning(const std::string& message) { root().warn(escape_control_characters(message)); }
void error(const std::string& message) { root().error(escape_control_characters(message)); }

}  // namespace kiosk::log
