#include "shell/rotating_file_sink.h"

#include <spdlog/common.h>

#include <cstdio>
#include <stdexcept>

namespace kiosk::log {
namespace {

// How many fresh names a failed rollover tries before it gives up on the rollover altogether.
constexpr int kMaxFreshNames = 1000;

}  // namespace

RotatingFileSink::RotatingFileSink(const QString& path, qint64 max_bytes, int backup_count)
    : base_path_(path), path_(path), max_bytes_(max_bytes), backup_count_(backup_count), file_(path) {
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

QString RotatingFileSink::fresh_name() const {
  // The suffix stays last, so that the start-up clean-up of old run logs finds these files too.
  const qsizetype suffix_length = base_path_.endsWith(QLatin1String(".log"), Qt::CaseInsensitive) ? 4 : 0;
  const QString stem = base_path_.chopped(suffix_length);
  const QString suffix = base_path_.right(suffix_length);
  for (int n = 2; n <= kMaxFreshNames; ++n) {
    const QString name = stem + QLatin1Char('_') + QString::number(n) + suffix;
    if (!QFile::exists(name)) return name;
  }
  return QString();
}

QString RotatingFileSink::shift_backups() {
  // A step that fails stops the shift: removing the next backup then would destroy content that
  // was never moved out of its way.
  const auto remove = [](const QString& name) -> QString {
    QFile file(name);
    if (!file.exists() || file.remove()) return QString();
    return QStringLiteral("cannot remove %1: %2").arg(name, file.errorString());
  };
  const auto rename = [](const QString& from, const QString& to) -> QString {
    QFile file(from);
    if (file.rename(to)) return QString();
    return QStringLiteral("cannot rename %1 to %2: %3").arg(from, to, file.errorString());
  };
  for (int n = backup_count_ - 1; n >= 1; --n) {
    const QString from = backup_name(n);
    if (!QFile::exists(from)) continue;
    const QString to = backup_name(n + 1);
    if (QString failure = remove(to); !failure.isEmpty()) return failure;
    if (QString failure = rename(from, to); !failure.isEmpty()) return failure;
  }
  const QString first = backup_name(1);
  if (QString failure = remove(first); !failure.isEmpty()) return failure;
  return rename(path_, first);
}

void RotatingFileSink::roll_over() {
  // Closed before renaming: Windows refuses to rename an open file.
  file_.close();
  const QString failure = shift_backups();
  if (!failure.isEmpty()) {
    // The full file keeps its name and content; going on in it would retry (and fail) the
    // rollover before every record, so the run continues under a name of its own.
    const QString fresh = fresh_name();
    QString report = QStringLiteral("Log rollover of %1 failed: %2. ").arg(path_, failure);
    if (fresh.isEmpty()) {
      // Without a name to move to, the full file takes the rest of the run's records.
      report += QStringLiteral("No free file name is left; logging goes on in the full file.");
      rollover_given_up_ = true;
    } else {
      report += QStringLiteral("Logging goes on in ") + fresh + QLatin1Char('.');
      path_ = fresh;
      file_.setFileName(path_);
    }
    std::fprintf(stderr, "%s\n", report.toLocal8Bit().constData());
    std::fflush(stderr);
  }
  open();
}

void RotatingFileSink::sink_it_(const spdlog::details::log_msg& msg) {
  spdlog::memory_buf_t line;
  formatter_->format(msg, line);
  const auto length = static_cast<qint64>(line.size());
  if (!file_.isOpen()) open();
  if (size_ + length >= max_bytes_ && !rollover_given_up_) roll_over();
  const qint64 written = file_.write(line.data(), length);
  if (written > 0) size_ += written;
  file_.flush();
  if (written != length) {
    throw spdlog::spdlog_ex(QStringLiteral("Cannot write to log file %1: %2").arg(path_, file_.errorString()).toStdString());
  }
}

void RotatingFileSink::flush_() { file_.flush(); }

}  // namespace kiosk::log
