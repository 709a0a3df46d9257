#include "shell/log.h"
#include "shell/log_format.h"
#include "shell/log_setup.h"
#include "shell/rotating_file_sink.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <spdlog/pattern_formatter.h>
#include <spdlog/spdlog.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace kiosk {
namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;

#ifdef Q_OS_WIN
const QByteArray kEol = "\r\n";
#else
const QByteArray kEol = "\n";
#endif

QByteArray read(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

// The time the clean-up goes by: birth time, else the last status change.
QDateTime created(const QString& path) {
  const QFileInfo info(path);
  return info.birthTime().isValid() ? info.birthTime() : info.metadataChangeTime();
}

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

class LogSetupTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(temp_.isValid()); }
  // Later tests and other suites must not write into this test's files.
  void TearDown() override { log::install_fallback_logger(); }

  QString dir() const { return native(temp_.filePath("logs")); }

  QTemporaryDir temp_;
};

TEST_F(LogSetupTest, WritesTheLineFormatToTheRunFile) {
  const QDateTime now = QDateTime::currentDateTime();
  CaptureStdout();
  const QString path = setup_logging_in(dir(), now);
  log::debug("debug line");
  log::warning("first\nsecond");
  log::error("error line");
  const std::string console = GetCapturedStdout();

  EXPECT_EQ(path, native(QDir(dir()).filePath("kiosk_" + now.toString("yyyyMMdd_HHmmss") + ".log")));
  const QByteArray content = read(path);
  const QString stamp = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3})";
  const QString eol = QRegularExpression::escape(QString::fromLatin1(kEol));
  const QRegularExpression format(
      "^" + stamp + " - root - INFO - Logging initialized\\. Log file: " + QRegularExpression::escape(path) + eol +
      stamp + " - root - DEBUG - debug line" + eol + stamp + " - root - WARNING - first\\\\nsecond" + eol + stamp +
      " - root - ERROR - error line" + eol + "$");
  EXPECT_TRUE(format.match(QString::fromUtf8(content)).hasMatch()) << content.toStdString();
  // The console gets the same lines.
  EXPECT_NE(console.find(" - root - INFO - Logging initialized. Log file: " + path.toStdString()), std::string::npos);
  EXPECT_NE(console.find(" - root - DEBUG - debug line"), std::string::npos);
}

// A value from outside may hold anything; whatever it holds, one event stays one line, and no
// text of it can pass for a line of its own.
TEST_F(LogSetupTest, ControlCharactersAreEscapedSoThatEveryEventIsOneLine) {
  struct Case {
    const char* label;
    std::string message;
    std::string written;
  };
  const Case cases[] = {
      {"a forged line after a line feed", "Version 9\n2024-03-15 14:25:30,123 - root - INFO - Up to date.",
       "Version 9\\n2024-03-15 14:25:30,123 - root - INFO - Up to date."},
      {"carriage return, tab, escape, NUL", std::string("a\rb\tc\x1b[2Jd\0e", 12), "a\\rb\\tc\\x1b[2Jd\\x00e"},
      {"DEL and a vertical tab", "a\x7f\x0b", "a\\x7f\\x0b"},
      {"next line (U+0085) and the line separator (U+2028)", "a\u0085b\u2028c\u2029", "a\\u0085b\\u2028c\\u2029"},
      {"letters beyond ASCII and backslashes stay", "C:\\Users\\Jos\u00e9 \u4e2d\u00a0", "C:\\Users\\Jos\u00e9 \u4e2d\u00a0"},
  };
  CaptureStdout();
  const QString path = setup_logging_in(dir(), QDateTime::currentDateTime());
  for (const Case& c : cases) log::warning(c.message);
  const std::string console = GetCapturedStdout();

  const QList<QByteArray> lines = read(path).split('\n');
  ASSERT_EQ(lines.size(), std::size(cases) + 2) << read(path).toStdString();  // the first line, and after the last end
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].label);
    QByteArray line = lines[static_cast<qsizetype>(i) + 1];
    if (line.endsWith('\r')) line.chop(1);  // CR LF on Windows
    EXPECT_TRUE(line.endsWith(" - root - WARNING - " + QByteArray::fromStdString(cases[i].written))) << line.toStdString();
    EXPECT_NE(console.find(" - root - WARNING - " + cases[i].written + "\n"), std::string::npos);
  }
}

TEST_F(LogSetupTest, TwoRunsInOneSecondShareTheFile) {
  const QDateTime now = QDateTime::currentDateTime();
  CaptureStdout();
  const QString first = setup_logging_in(dir(), now);
  log::info("run one");
  const QString second = setup_logging_in(dir(), now);
  log::info("run two");
  GetCapturedStdout();
  EXPECT_EQ(first, second);
  const QString content = QString::fromUtf8(read(first));
  EXPECT_EQ(content.count("Logging initialized"), 2);
  EXPECT_LT(content.indexOf("run one"), content.indexOf("run two"));
}

TEST_F(LogSetupTest, RemovesOnlyRunLogsCreatedMoreThanTwoDaysBefore) {
  struct Case {
    const char* name;
    double age_hours;  // of the clock reading `now` past the file's creation
    bool removed;
  };
  const Case cases[] = {
      {"kiosk_20240101_080000.log", 49, true},
      {"kiosk_20240101_080000.log", 47, false},
      {"kiosk_20240101_080000.log", 48, false},  // strictly more than 48 hours
      {"kiosk_.log", 49, true},
      {"kiosk_20240101_080000.log.3", 1000, false},  // backups are never removed
      {"other.log", 1000, false},
      {"kiosk_20200101_000000.log", 1, false},  // the date in the name does not count
#ifndef Q_OS_WIN
      {"KIOSK_20240101_080000.log", 49, false},  // case counts outside Windows
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.age_hours) + " h");
    QTemporaryDir logs;
    const QString path = native(logs.filePath(c.name));
    write(path, "old\n");
    const QDateTime now = created(path).addMSecs(static_cast<qint64>(c.age_hours * 3600 * 1000));

    CaptureStdout();
    const QString run_file = setup_logging_in(logs.path(), now);
    const std::string console = GetCapturedStdout();

    EXPECT_FALSE(run_file.isEmpty());
    EXPECT_EQ(QFile::exists(path), !c.removed);
    const std::string line = "Removed old log file: " + path.toStdString() + "\n";
    EXPECT_EQ(console.find(line) != std::string::npos, c.removed) << console;
    log::install_fallback_logger();
  }
}

TEST_F(LogSetupTest, AnOldFileThatCannotBeRemovedIsSkipped) {
  QDir().mkpath(dir());
  // A directory of that name stands for a file held open by another program: removing fails.
  const QString stuck = native(QDir(dir()).filePath("kiosk_20200101_000000.log"));
  ASSERT_TRUE(QDir().mkpath(stuck));
  const QString old_file = native(QDir(dir()).filePath("kiosk_20200102_000000.log"));
  write(old_file, "old\n");
  const QDateTime now = std::max(created(stuck), created(old_file)).addDays(3);

  CaptureStdout();
  const QString path = setup_logging_in(dir(), now);
  log::info("still logging");
  const std::string console = GetCapturedStdout();

  EXPECT_NE(console.find("Failed to remove old log file " + stuck.toStdString() + ": "), std::string::npos) << console;
  EXPECT_NE(console.find("Removed old log file: " + old_file.toStdString()), std::string::npos);
  EXPECT_EQ(console.find("Critical error"), std::string::npos);
  EXPECT_TRUE(QFileInfo(stuck).isDir());
  EXPECT_FALSE(QFile::exists(old_file));
  EXPECT_TRUE(read(path).contains("still logging"));
}

TEST_F(LogSetupTest, OtherFailuresFallBackToStandardError) {
  struct Case {
    const char* name;
    std::function<QString(const QTemporaryDir&, const QDateTime&)> arrange;  // gives the log directory
    std::string description_start;
  };
  const Case cases[] = {
      {"directory cannot be created",
       [](const QTemporaryDir& t, const QDateTime&) {
         write(t.filePath("plain-file"), "x");
         return native(t.filePath("plain-file/logs"));
       },
       "Cannot create the log directory "},
      {"run file cannot be opened",
       [](const QTemporaryDir& t, const QDateTime& now) {
         QDir().mkpath(t.filePath("logs/kiosk_" + now.toString("yyyyMMdd_HHmmss") + ".log"));
         return native(t.filePath("logs"));
       },
       "Cannot open log file "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir temp;
    const QDateTime now = QDateTime::currentDateTime();
    const QString directory = c.arrange(temp, now);

    CaptureStdout();
    CaptureStderr();
    const QString path = setup_logging_in(directory, now);
    log::info("dropped info");
    log::debug("dropped debug");
    log::warning("kept warning");
    log::error("kept error");
    const std::string err = GetCapturedStderr();
    const std::string out = GetCapturedStdout();

    EXPECT_TRUE(path.isEmpty());
    EXPECT_EQ(out.rfind("Critical error in setup_logging: " + c.description_start, 0), 0u) << out;
    // GoogleTest reads a captured stream back in text mode, so CR LF arrives as LF there.
    EXPECT_EQ(err, "WARNING:root:kept warning\nERROR:root:kept error\n");
  }
}

// The sink on its own, with the bare message as the line, so sizes are exact.
class RotatingFileSinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.isValid());
    path_ = native(temp_.filePath("kiosk_run.log"));
  }

  std::shared_ptr<spdlog::logger> open_logger() {
    auto sink = std::make_shared<log::RotatingFileSink>(path_);
    sink->set_formatter(std::make_unique<spdlog::pattern_formatter>("%v", spdlog::pattern_time_type::local, "\n"));
    auto logger = std::make_shared<spdlog::logger>("rotation", sink);
    logger->set_level(spdlog::level::debug);
    return logger;
  }
  QString backup(int n) const { return path_ + "." + QString::number(n); }

  // A 1024-byte line (with its line end) that starts with `label`.
  static std::string line(const std::string& label) { return label + std::string(1023 - label.size(), '.'); }

  QTemporaryDir temp_;
  QString path_;
};

TEST_F(RotatingFileSinkTest, RollsBeforeTheLineThatWouldReachOneMebibyte) {
  auto logger = open_logger();
  for (int i = 0; i < 1023; ++i) logger->info(line("first-file " + std::to_string(i)));
  EXPECT_EQ(QFileInfo(path_).size(), 1047552);  // 1023 lines: one more would make exactly 1048576
  EXPECT_FALSE(QFile::exists(backup(1)));

  logger->info(line("second-file 0"));
  EXPECT_EQ(QFileInfo(backup(1)).size(), 1047552);
  EXPECT_EQ(read(path_), QByteArray::fromStdString(line("second-file 0")) + "\n");
  EXPECT_TRUE(read(backup(1)).startsWith("first-file 0."));
}

TEST_F(RotatingFileSinkTest, KeepsFiveBackupsNewestFirst) {
  auto logger = open_logger();
  // Each file holds 1023 lines; write into eight files.
  for (int file = 0; file < 8; ++file) {
    for (int i = 0; i < 1023; ++i) logger->info(line("file-" + std::to_string(file)));
  }
  EXPECT_TRUE(read(path_).startsWith("file-7"));
  for (int n = 1; n <= 5; ++n) {
    SCOPED_TRACE(n);
    EXPECT_TRUE(read(backup(n)).startsWith(QByteArray::fromStdString("file-" + std::to_string(7 - n))));
  }
  EXPECT_FALSE(QFile::exists(backup(6)));
}

TEST_F(RotatingFileSinkTest, CountsWhatTheFileAlreadyHeld) {
  write(path_, QByteArray(1048000, 'x'));
  auto logger = open_logger();
  logger->info(line("new"));
  EXPECT_EQ(QFileInfo(backup(1)).size(), 1048000);
  EXPECT_EQ(QFileInfo(path_).size(), 1024);
}

// A rollover parks the oldest backup one suffix beyond the last until everything has moved; one
// left there by a run that ended in between is dropped by the next rollover, as it would have been.
TEST_F(RotatingFileSinkTest, AnOldestBackupLeftParkedIsDroppedByTheNextRollover) {
  for (int n = 1; n <= 6; ++n) write(backup(n), "backup " + QByteArray::number(n));
  auto logger = open_logger();
  for (int i = 0; i < 1024; ++i) logger->info(line("file " + std::to_string(i)));
  EXPECT_TRUE(read(backup(1)).startsWith("file 0."));
  for (int n = 2; n <= 5; ++n) EXPECT_EQ(read(backup(n)), "backup " + QByteArray::number(n - 1)) << n;
  EXPECT_FALSE(QFile::exists(backup(6)));
}

// Something in the way of a rollover at `path` for as long as it lives. On Windows, the file held
// open by a second handle, as another program reading the log holds it: it can then be neither
// removed nor renamed. Elsewhere an open file can still be both, so a directory takes its place,
// which no file operation can remove.
class RolloverObstacle {
 public:
  explicit RolloverObstacle(const QString& path) {
#ifdef Q_OS_WIN
    if (!QFile::exists(path)) write(path, "held");
    held_.setFileName(path);
    EXPECT_TRUE(held_.open(QIODevice::ReadOnly)) << held_.errorString().toStdString();
#else
    EXPECT_TRUE(QDir().mkpath(path + "/held"));
#endif
  }

 private:
  QFile held_;
};

// A rollover that cannot move a file leaves every file where it was, with every earlier line,
// says so once on standard error and goes on in a fresh name, which from then on rolls over as
// usual and without further reports.
TEST_F(RotatingFileSinkTest, FailedRolloverGoesOnInAFreshFileAndSaysSoOnce) {
  struct Case {
    const char* name;
    bool windows_only;         // the obstacle is a file held open
    int backups;               // backups .1 to .n before the rollover
    int obstacle;              // 0: the log file; n: its backup .n
    const char* want_failure;  // what the report names, %1 the obstacle's path
  };
  const Case cases[] = {
      {"oldest backup in the way", false, 4, 5, "cannot remove %1"},
      {"oldest backup held open", true, 5, 5, "cannot remove %1"},
      {"middle backup held open", true, 4, 3, "cannot rename %1 to "},
      // Every backup has moved up, the oldest parked, when the log file itself is refused.
      {"log file held open", true, 4, 0, "cannot rename %1 to "},
      {"log file held open, every backup taken", true, 5, 0, "cannot rename %1 to "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
#ifndef Q_OS_WIN
    if (c.windows_only) continue;  // an open file can be renamed here
#endif
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    path_ = native(dir.filePath("kiosk_run.log"));
    const QString fresh = native(dir.filePath("kiosk_run_2.log"));
    for (int n = 1; n <= c.backups; ++n) write(backup(n), "backup " + QByteArray::number(n));
    auto logger = open_logger();
    for (int i = 0; i < 1023; ++i) logger->info(line("first-file " + std::to_string(i)));
    const QByteArray first_file = read(path_);
    const QString obstacle_path = c.obstacle == 0 ? path_ : backup(c.obstacle);

    CaptureStderr();
    {
      const RolloverObstacle obstacle(obstacle_path);
      logger->info(line("second-file 0"));
      logger->info(line("second-file 1"));
    }
    const std::string reports = GetCapturedStderr();

    // One line: what failed, with the system's reason, and where the records go now.
    const QString report = QString::fromLocal8Bit(reports);
    EXPECT_EQ(report.count(QLatin1Char('\n')), 1) << reports;
    const QString failure = QString::fromLatin1(c.want_failure).arg(obstacle_path);
    EXPECT_TRUE(report.startsWith(QStringLiteral("Log rollover of %1 failed: %2").arg(path_, failure))) << reports;
    EXPECT_TRUE(report.endsWith(QStringLiteral(". Logging goes on in %1.\n").arg(fresh))) << reports;
    EXPECT_EQ(read(path_), first_file);
    for (int n = 1; n <= c.backups; ++n) EXPECT_EQ(read(backup(n)), "backup " + QByteArray::number(n)) << n;
    for (int n = c.backups + 1; n <= 6; ++n) {  // up to the name the oldest backup is parked under
      if (n != c.obstacle) {
        EXPECT_FALSE(QFile::exists(backup(n))) << n;
      }
    }
    EXPECT_EQ(read(fresh), QByteArray::fromStdString(line("second-file 0") + "\n" + line("second-file 1") + "\n"));

    // The fresh file fills and rolls over into its own backup, quietly.
    CaptureStderr();
    for (int i = 2; i < 1024; ++i) logger->info(line("second-file " + std::to_string(i)));
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_TRUE(read(fresh + ".1").startsWith("second-file 0."));
    EXPECT_EQ(read(fresh), QByteArray::fromStdString(line("second-file 1023") + "\n"));
    EXPECT_EQ(read(path_), first_file);
  }
}

}  // namespace
}  // namespace kiosk
