/*
 * Supplies the log's text rules: how a message is escaped, what a level is called and how a line
 * is laid out. Both formatters take the level name from level_name() through a custom flag, so the
 * file, console and fall-back lines agree on it. Escaping is a separate step that the formatters
 * do not perform; callers apply it to the message before it reaches spdlog.
 */
#include "shell/log_format.h"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

namespace kiosk::log {
namespace {

// spdlog 1.10 ignores SPDLOG_LEVEL_NAMES in its compiled form, so the level names come from a
// custom flag (%*) instead.
class LevelNameFlag final : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
    const std::string_view name = level_name(msg.level);
    dest.append(name.data(), name.data() + name.size());
  }
  // spdlog copies a pattern formatter by cloning its custom flags, so each copy owns its own
  // instance.
  std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<LevelNameFlag>(); }
};

}  // namespace

std::string escape_control_characters(std::string_view message) {
  static constexpr char kDigits[] = "0123456789abcdef";
  // 0xC2 and 0xE2 are printable lead bytes in UTF-8, but they also begin the C1 controls and the
  // two Unicode separators, so they are held back for a closer look.
  const auto is_plain = [](unsigned char c) { return c >= 0x20 && c != 0x7F && c != 0xC2 && c != 0xE2; };
  std::string out;
  out.reserve(message.size());
  for (std::size_t i = 0; i < message.size(); ++i) {
    // The unsigned type matters: where char is signed, bytes from 0x80 up would be negative and
    // compare as below 0x20.
    const auto c = static_cast<unsigned char>(message[i]);
    if (is_plain(c)) {
      out += static_cast<char>(c);
      continue;
    }
    // Gives 0 past the end, which matches no continuation byte, so a sequence cut off at the end
    // of the message is kept as it is.
    const auto next = [&](std::size_t k) { return i + k < message.size() ? static_cast<unsigned char>(message[i + k]) : 0; };
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      out += kDigits[c >> 4];
      out += kDigits[c & 0x0F];
    } else if (c == 0xC2 && next(1) >= 0x80 && next(1) <= 0x9F) {  // U+0080 to U+009F
      out += "\\u00";
      out += kDigits[next(1) >> 4];
      out += kDigits[next(1) & 0x0F];
      i += 1;
    } else if (c == 0xE2 && next(1) == 0x80 && (next(2) == 0xA8 || next(2) == 0xA9)) {  // U+2028, U+2029
      out += next(2) == 0xA8 ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      // An ordinary character with one of these lead bytes, such as the euro sign E2 82 AC, lands
      // here; its remaining bytes then pass as plain.
      out += static_cast<char>(c);
    }
  }
  return out;
}

const char* level_name(spdlog::level::level_enum level) {
  switch (level) {
    case spdlog::level::trace:
    case spdlog::level::debug: return "DEBUG";
    case spdlog::level::info: return "INFO";
    case spdlog::level::warn: return "WARNING";
    case spdlog::level::err: return "ERROR";
    case spdlog::level::critical: return "CRITICAL";
    default: return "NOTSET";
  }
}

std::unique_ptr<spdlog::formatter> make_file_formatter() {
  auto formatter = std::make_unique<spdlog::pattern_formatter>();
  // The flag must be added before set_pattern, which compiles the pattern with the flags known at
  // that time.
  formatter->add_flag<LevelNameFlag>('*').set_pattern("%Y-%m-%d %H:%M:%S,%e - %n - %* - %v");
  return formatter;
}

std::unique_ptr<spdlog::formatter> make_fallback_formatter() {
  auto formatter = std::make_unique<spdlog::pattern_formatter>();
  formatter->add_flag<LevelNameFlag>('*').set_pattern("%*:%n:%v");
  return formatter;
}

void install_fallback_logger() {
  auto sink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
  sink->set_formatter(make_fallback_formatter());
  sink->set_level(spdlog::level::warn);
  // The name is what root() in log.cpp tests, so a fall-back installed here is not installed again
  // on the next line logged.
  auto logger = std::make_shared<spdlog::logger>(kRootLoggerName, sink);
  logger->set_level(spdlog::level::warn);
  spdlog::set_default_logger(std::move(logger));
}

}  // namespace kiosk::log
