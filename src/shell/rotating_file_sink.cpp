#include "shell/rotating_file_sink.h"

#include <spdlog/common.h>

#include <stdexcept>

namespace kiosk::log {

RotatingFileSink::RotatingFileSink(const QString& path, qint64 max_bytes, int backup_count)
    : path_(path), max_bytes_(max_bytes), backup_count_(backup_count), file_(path) {
  open();
}

RotatingFileSink::~RotatingFileSink() = default;

void RotatingFileSink::open() {
  // Binary mode: the formatter already ends each record with the platform's line end.
  if (!file_.open(QIODevice::WriteOnly | QIODevice::Append)) {
    throw std::runtime_error(
        QStringLiteral("Cannot open log file %1: %2").arg(path_, file_.errorString()).toStdString());
  }
  size_ = file_.size();
}

QString RotatingFileSink::backup_name(int n) const { return path_ + QLatin1Char('.') + QString::number(n); }

void RotatingFileSink::roll_over() {
  // Closed before renaming: Windows refuses to rename an open file.
  file_.close();
  for (int n = backup_count_ - 1; n >= 1; --n) {
    const QString from = backup_name(n);
    if (!QFile::exists(from)) continue;
    const QString to = backup_name(n + 1);
    if (QFile::exists(to)) QFile::remove(to);
    QFile::rename(from, to);
  }
  const QString first = backup_name(1);
  if (QFile::exists(first)) QFile::remove(first);
  QFile::rename(path_, first);
  open();
}

void RotatingFileSink::sink_it_(const spdlog::details::log_msg& msg) {
  spdlog::memory_buf_t line;
  formatter_->format(msg, line);
  const auto length = static_cast<qint64>(line.size());
  if (!file_.isOpen()) open();
  if (size_ + length >= max_bytes_) roll_over();
  const qint64 written = file_.write(line.data(), length);
  if (written > 0) size_ += written;
  file_.flush();
  if (written != length) {
    throw spdlog::spdlog_ex(QStringLiteral("Cannot write to log file %1: %2").arg(path_, file_.errorString()).toStdString());
  }
}

void RotatingFileSink::flush_() { file_.flush(); }

}  // namespace kiosk::log
