#pragma once
// RotatingFileSink: the per-run log file with size-based rollover. Before a line that would
// bring the file to max_bytes or more, the file is closed, backups shift (.1 newest, .N oldest,
// the oldest dropped) and a fresh file is opened under the same name. Every record is flushed.
// For the shell library and tests; it exposes spdlog on purpose.

#include <QFile>
#include <QString>

#include <spdlog/sinks/base_sink.h>

#include <mutex>

namespace kiosk::log {

class RotatingFileSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  static constexpr qint64 kDefaultMaxBytes = 1048576;
  static constexpr int kDefaultBackupCount = 5;

  // Opens `path` at once for appending, creating it if missing.
  // Throws std::runtime_error with the system's description when it cannot be opened.
  explicit RotatingFileSink(const QString& path, qint64 max_bytes = kDefaultMaxBytes,
                            int backup_count = kDefaultBackupCount);
  ~RotatingFileSink() override;
  RotatingFileSink(const RotatingFileSink&) = delete;
  RotatingFileSink& operator=(const RotatingFileSink&) = delete;

  const QString& path() const { return path_; }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override;
  void flush_() override;

 private:
  void open();
  void roll_over();
  QString backup_name(int n) const;

  const QString path_;
  const qint64 max_bytes_;
  const int backup_count_;
  QFile file_;
  // Kept here rather than asked of the file system, so a record is never measured against a
  // size the operating system has not caught up with.
  qint64 size_ = 0;
};

}  // namespace kiosk::log
