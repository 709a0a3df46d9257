/*
 * Records log lines by attaching an extra spdlog sink to the default logger for the life of a
 * LogCapture. The constructor attaches it and lets debug messages through, the destructor detaches
 * it, and in between the queries work on a copy of the recorded lines.
 */
#include "support/log_capture.h"

#include "shell/log.h"
#include "shell/log_format.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <mutex>

namespace kiosk::testing {

struct LogCapture::Sink final : spdlog::sinks::base_sink<std::mutex> {
  QStringList snapshot() {
    // The mutex base_sink holds around sink_it_(), so no copy is taken while a logging thread
    // appends.
    std::lock_guard lock(mutex_);
    return lines;
  }
  void reset() {
    std::lock_guard lock(mutex_);
    lines.clear();
  }

 private:
  QStringList lines;

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    lines << QString::fromUtf8(kiosk::log::level_name(msg.level)) + QStringLiteral(" - ") +
                 QString::fromUtf8(msg.payload.data(), static_cast<qsizetype>(msg.payload.size()));
  }
  void flush_() override {}
};

LogCapture::LogCapture() : sink_(std::make_shared<Sink>()) {
  kiosk::log::debug(std::string());  // make sure the program-wide log exists
  auto& logger = *spdlog::default_logger_raw();
  logger.sinks().push_back(sink_);
  logger.set_level(spdlog::level::debug);
  // Drops whatever reached the sink since it was attached, such as a line from another thread.
  sink_->reset();
}

LogCapture::~LogCapture() {
  auto& sinks = spdlog::default_logger_raw()->sinks();
  // Matched by pointer, so the logger's other sinks stay, another capture's included.
  sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
}

QStringList LogCapture::lines() const { return sink_->snapshot(); }

bool LogCapture::contains(const QString& line) const { return lines().contains(line); }

bool LogCapture::contains_prefix(const QString& prefix) const { return !with_prefix(prefix).isEmpty(); }

QStringList LogCapture::with_prefix(const QString& prefix) const {
  QStringList found;
  for (const QString& line : lines()) {
    if (line.startsWith(prefix)) found << line;
  }
  return found;
}

void LogCapture::clear() { sink_->reset(); }

}  // namespace kiosk::testing
