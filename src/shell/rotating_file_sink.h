#pragma once
// RotatingFileSink: the per-run log file with size-based rollover. Before a line that would
// bring the file to max_bytes or more, the file is closed, backups shift (.1 newest, .N oldest,
// the oldest dropped) and a fresh file is opened under the same name. When a backup cannot be
// removed or a file cannot be renamed (on Windows, while another program holds it open), every
// move of that rollover is undone, so each file keeps its name and content, and logging goes on
// in a fresh file name, reported once on standard error. Every record is flushed. For the shell
// library and tests; it exposes spdlog on purpose.

#include <QFile>
#include <QString>

#include <spdlog/sinks/base_sink.h>

#include <mutex>

namespace kiosk::log {

class RotatingFileSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  static constexpr qint64 kDefaultMaxBytes = 1048576;
  static constexpr int kDefaultBackupCount = 5;

  // Opens `path` at once for appending, creating it if missing. At least one backup is kept.
  // Throws std::runtime_error with the system's description when it cannot be opened.
  // A failed rollover moves on to the first free name of "<path without .log>_2.log",
  // "_3.log", ... (so "kiosk_x.log" goes on in "kiosk_x_2.log"), which then rolls over in turn.
  explicit RotatingFileSink(const QString& path, qint64 max_bytes = kDefaultMaxBytes,
                            int backup_count = kDefaultBackupCount);
  ~RotatingFileSink() override;
  RotatingFileSink(const RotatingFileSink&) = delete;
  RotatingFileSink& operator=(const RotatingFileSink&) = delete;

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override;
  void flush_() override;

 private:
  void open();
  void roll_over();
  // Shifts the backups and renames the file to .1; on the first step that fails, stops, moves
  // back what it had moved and gives what failed, otherwise an empty text.
  QString shift_backups();
  QString backup_name(int n) const;
  QString fresh_name() const;

  const QString base_path_;
  QString path_;  // the file being written: base_path_, or the fresh name a failed rollover chose
  const qint64 max_bytes_;
  const int backup_count_;
  QFile file_;
  // Kept here rather than asked of the file system, so a record is never measured against a
  // size the operating system has not caught up with.
  qint64 size_ = 0;
  // Set when a failed rollover found no fresh name: the file then grows past max_bytes.
  bool rollover_given_up_ = false;
};

}  // namespace kiosk::log
