#include "shell/log_setup.h"

#include "shell/data_directory.h"
#include "shell/log.h"
#include "shell/log_format.h"
#include "shell/rotating_file_sink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <stdexcept>

namespace kiosk {
namespace {

constexpr qint64 kMaxAgeMs = 48LL * 60 * 60 * 1000;

// Plain lines on standard output: the log itself does not exist yet when these are written.
void print_line(const QString& line) {
  // UTF-8, as the log's own console lines are: the Windows code page cannot spell every path.
  std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
  std::fflush(stdout);
}

bool is_run_log_name(const QString& name) {
#ifdef Q_OS_WIN
  constexpr Qt::CaseSensitivity kCase = Qt::CaseInsensitive;
#else
  constexpr Qt::CaseSensitivity kCase = Qt::CaseSensitive;
#endif
  return name.size() >= 10 && name.startsWith(QLatin1String("kiosk_"), kCase) &&
         name.endsWith(QLatin1String(".log"), kCase);
}

// Creation time where the file system keeps one, else the last status change (Linux ext4
// without statx birth time, most network file systems).
QDateTime creation_time(const QFileInfo& info) {
  const QDateTime birth = info.birthTime();
  return birth.isValid() ? birth : info.metadataChangeTime();
}

void remove_old_logs(const QString& directory, const QDateTime& now) {
  const QFileInfoList entries =
      QDir(directory).entryInfoList(QDir::Files | QDir::Dirs | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden);
  for (const QFileInfo& entry : entries) {
    if (!is_run_log_name(entry.fileName())) continue;
    const QString path = QDir::toNativeSeparators(entry.absoluteFilePath());
    const QDateTime created = creation_time(entry);
    if (!created.isValid()) throw std::runtime_error(("Cannot read the creation time of " + path).toStdString());
    if (now.toMSecsSinceEpoch() - created.toMSecsSinceEpoch() <= kMaxAgeMs) continue;
    QFile file(entry.absoluteFilePath());
    if (!file.remove()) {
      // One file held open by another program must not cost the whole run its log.
      print_line(QStringLiteral("Failed to remove old log file %1: %2").arg(path, file.errorString()));
      continue;
    }
    print_line(QStringLiteral("Removed old log file: ") + path);
  }
}

}  // namespace

QString setup_logging_in(const QString& directory, const QDateTime& now) {
  try {
    if (!QDir().mkpath(directory)) {
      throw std::runtime_error(("Cannot create the log directory " + QDir::toNativeSeparators(directory)).toStdString());
    }
    remove_old_logs(directory, now);

    const QString name = QStringLiteral("kiosk_%1.log").arg(now.toLocalTime().toString(QStringLiteral("yyyyMMdd_HHmmss")));
    const QString path = QDir::toNativeSeparators(QDir(directory).absoluteFilePath(name));
    auto file_sink = std::make_shared<log::RotatingFileSink>(path);
    auto console_sink = std::make_shared<spdlog::sinks::stdout_sink_mt>();
    file_sink->set_level(spdlog::level::debug);
    console_sink->set_level(spdlog::level::debug);
    file_sink->set_formatter(log::make_file_formatter());
    console_sink->set_formatter(log::make_file_formatter());

    // A new logger rather than the old one's sinks edited: whatever was attached before (the
    // fall-back on standard error) goes with it.
    auto root = std::make_shared<spdlog::logger>(log::kRootLoggerName,
                                                 spdlog::sinks_init_list{file_sink, console_sink});
    root->set_level(spdlog::level::debug);
    spdlog::set_default_logger(std::move(root));

    log::info(QStringLiteral("Logging initialized. Log file: ") + path);
    return path;
  } catch (const std::exception& e) {
    print_line(QStringLiteral("Critical error in setup_logging: ") + QString::fromStdString(e.what()));
    log::install_fallback_logger();
    return QString();
  }
}

void setup_logging() { setup_logging_in(log_directory(), QDateTime::currentDateTime()); }

}  // namespace kiosk
