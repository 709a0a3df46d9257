#include "shell/rotating_file_sink.h"

#include <QDir>

#include <spdlog/common.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace kiosk::log {
namespace {

// How many fresh names a failed rollover tries before it gives up on the rollover altogether.
constexpr int kMaxFreshNames = 1000;

struct Move {
  QString from;
  QString to;
};

// Renames `from` to a name that must be free; the system's reason on failure, else an empty text.
// On Windows without QFile's fallback of copying and removing: a file that another program holds
// open cannot be moved that way either, and the copy would only cost a full log file's write and
// hide the system's reason behind "Cannot remove source file".
QString rename_file(const QString& from, const QString& to) {
#ifdef Q_OS_WIN
  const QString source = QDir::toNativeSeparators(from);
  const QString target = QDir::toNativeSeparators(to);
  if (MoveFileExW(reinterpret_cast<const wchar_t*>(source.utf16()), reinterpret_cast<const wchar_t*>(target.utf16()),
                  0)) {
    return QString();
  }
  return qt_error_string(static_cast<int>(GetLastError()));
#else
  QFile file(from);
  return file.rename(to) ? QString() : file.errorString();
#endif
}

// Removes `name` if it exists; the system's reason on failure, else an empty text.
QString remove_file(const QString& name) {
  QFile file(name);
  return !file.exists() || file.remove() ? QString() : file.errorString();
}

}  // namespace

RotatingFileSink::RotatingFileSink(const QString& path, qint64 max_bytes, int backup_count)
    : base_path_(path), path_(path), max_bytes_(max_bytes), backup_count_(std::max(1, backup_count)), file_(path) {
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
  // A rollover moves every file or leaves every file where it was: a failed step undoes the moves
  // before it, and the oldest backup is parked one suffix beyond the last and removed only once
  // everything else has moved, so no content is lost to a rollover that did not happen. On
  // Windows any step can fail while another program holds its file open without delete sharing,
  // the log file itself (open in a viewer) above all, and that one moves last, after every backup.
  std::vector<Move> moved;
  const QString oldest = backup_name(backup_count_);
  const QString parked = backup_name(backup_count_ + 1);
  const auto move = [&moved](const QString& from, const QString& to) -> QString {
    if (QString reason = rename_file(from, to); !reason.isEmpty()) {
      return QStringLiteral("cannot rename %1 to %2: %3").arg(from, to, reason);
    }
    moved.push_back({from, to});
    return QString();
  };
  // Parking and removing are the two halves of removing the oldest backup, and are reported as
  // that under its own name, where its content is again once the moves are undone.
  const auto cannot_remove_oldest = [&oldest](const QString& reason) {
    return QStringLiteral("cannot remove %1: %2").arg(oldest, reason);
  };

  // A parked backup is left only by a rollover cut short before it could remove it.
  QString failure;
  if (QString reason = remove_file(parked); !reason.isEmpty()) {
    failure = QStringLiteral("cannot remove %1: %2").arg(parked, reason);
  }
  if (failure.isEmpty() && QFile::exists(oldest)) {
    if (QString reason = rename_file(oldest, parked); !reason.isEmpty()) {
      failure = cannot_remove_oldest(reason);
    } else {
      moved.push_back({oldest, parked});
    }
  }
  for (int n = backup_count_ - 1; failure.isEmpty() && n >= 1; --n) {
    if (QFile::exists(backup_name(n))) failure = move(backup_name(n), backup_name(n + 1));
  }
  if (failure.isEmpty()) failure = move(path_, backup_name(1));
  if (failure.isEmpty()) {
    if (QString reason = remove_file(parked); !reason.isEmpty()) failure = cannot_remove_oldest(reason);
  }
  if (failure.isEmpty()) return QString();
  for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
    if (QString reason = rename_file(it->to, it->from); !reason.isEmpty()) {
      failure += QStringLiteral("; cannot move %1 back to %2: %3").arg(it->to, it->from, reason);
    }
  }
  return failure;
}

void RotatingFileSink::roll_over() {
  // Closed before renaming: Windows refuses to rename a file while a handle without delete
  // sharing is open on it, and QFile opens its files so.
  file_.close();
  QString failure = shift_backups();
  if (!failure.isEmpty()) {
    // Windows' reasons end in a full stop, and the report goes on after one of its own.
    if (failure.endsWith(QLatin1Char('.'))) failure.chop(1);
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
