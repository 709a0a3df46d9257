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

void debug(const std::string& message) { root().debug(message); }
void info(const std::string& message) { root().info(message); }
void warning(const std::string& message) { root().warn(message); }
void error(const std::string& message) { root().error(message); }

}  // namespace kiosk::log
