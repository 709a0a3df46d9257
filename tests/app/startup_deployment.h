#pragma once
// What the start-up tests of the main window share: a deployment laid out in temporary folders,
// and the wait for the start-up's end.

#include "app/background_window.h"
#include "shell/fernet.h"
#include "shell/log_format.h"
#include "support/environment.h"
#include "support/standin_server.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

namespace kiosk::testing {

// A deployment in temporary folders: HOME (the log folder lives under it), the data directory,
// the working directory that holds the configuration and every resource file, and the stand-in
// servers of both databases. The test executable's own folder holds none of them. While alive it
// is the process's environment and working directory; one at a time.
class Deployment {
 public:
  Deployment() {
    EXPECT_TRUE(root_.isValid());
    for (const char* folder : {"home", "data", "work/img", "work/fonts"}) EXPECT_TRUE(QDir(root_.path()).mkpath(folder));
    set_environment("HOME", QDir::toNativeSeparators(path("home")));
    set_environment("USERPROFILE", QDir::toNativeSeparators(path("home")));
    set_environment("XDG_DATA_HOME", QDir::toNativeSeparators(path("data")));
    set_environment("LOCALAPPDATA", QDir::toNativeSeparators(path("data")));
    qputenv("KIOSK_ENCRYPTION_KEY", QByteArray::fromStdString(key));
    for (const char* name : {"KIOSK_UPDATE_SERVER_URL", "KIOSK_UPDATE_PASSWORD", "KIOSK_UPDATE_PUBLIC_KEY",
                             "KIOSK_UPDATE_MAX_BYTES", "KIOSK_UPDATE_DOWNLOAD_TIMEOUT_S"}) {
      qunsetenv(name);
    }
    previous_directory_ = QDir::currentPath();
    QDir::setCurrent(path("work"));

    write_text("work/style.qss", "QWidget { color: #102A33; }\n");
    EXPECT_TRUE(QFile::copy(QDir(qEnvironmentVariable("KIOSK_SOURCE_DIR")).filePath("resources/DTLang.json"),
                            path("work/DTLang.json")));
    QImage background(64, 36, QImage::Format_RGB32);
    background.fill(QColor(11, 85, 99));
    EXPECT_TRUE(background.save(path("work/img/bg.jpg"), "JPG"));
    QImage logo(32, 32, QImage::Format_ARGB32);
    logo.fill(QColor(30, 122, 78));
    EXPECT_TRUE(logo.save(path("work/img/logo.png"), "PNG"));
    write_text("work/fonts/arial.ttf", "only its path is used");
  }

  ~Deployment() {
    QDir::setCurrent(previous_directory_);
    qunsetenv("KIOSK_ENCRYPTION_KEY");
    for (const char* name : {"KIOSK_UPDATE_SERVER_URL", "KIOSK_UPDATE_PASSWORD", "KIOSK_UPDATE_PUBLIC_KEY",
                             "KIOSK_UPDATE_MAX_BYTES", "KIOSK_UPDATE_DOWNLOAD_TIMEOUT_S"}) {
      qunsetenv(name);
    }
    log::install_fallback_logger();  // closes this run's log file before its folder goes
  }
  Deployment(const Deployment&) = delete;
  Deployment& operator=(const Deployment&) = delete;

  QString path(const QString& relative) const { return QDir(root_.path()).filePath(relative); }

  void write_text(const QString& relative, const QByteArray& text) const {
    QFile file(path(relative));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
  }

  // Writes `config` with every secret sealed under `sealing_key` as encrypted_config.json in the
  // working directory (the kiosk copies it into the data directory on its first run).
  void write_config(const std::string& sealing_key) const {
    const fernet::Key parsed = *fernet::parse_key(sealing_key);
    nlohmann::ordered_json sealed = config;
    const auto seal = [&](nlohmann::ordered_json& parent, const char* member) {
      if (parent.is_object() && parent.contains(member)) {
        parent[member] = fernet::encrypt(parsed, parent[member].get<std::string>());
      }
    };
    if (sealed.contains("stores")) {
      for (auto& [id, store] : sealed["stores"].items()) seal(store, "password");
    }
    if (sealed.contains("checkin")) seal(sealed["checkin"], "password");
    if (sealed.contains("dialpad")) seal(sealed["dialpad"], "api_key");
    write_text("work/encrypted_config.json", QByteArray::fromStdString(sealed.dump(2)));
  }
  void write_config() const { write_config(key); }

  // This run's log lines as "LEVEL - message", read from its log file.
  QStringList logged() const {
    const QDir logs(path("home/AppData/Local/Brindlow Drugs Kiosk/logs"));
    const QStringList files = logs.entryList({QStringLiteral("kiosk_*.log")}, QDir::Files);
    if (files.size() != 1) {
      ADD_FAILURE() << "expected one log file, found " << files.join(", ").toStdString();
      return {};
    }
    QFile file(logs.filePath(files.first()));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    static const QRegularExpression prefix(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d,\\d{3} - root - "));
    QStringList lines;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
      lines << QString(line).remove(prefix);
    }
    return lines;
  }

  // Both databases answer; a test breaks one by pointing its section at `kUnknownServer`.
  StandinServer databases;
  StandinDatabase store_database = databases.add_store_database();
  StandinDatabase checkin_database = databases.add_checkin_database();

  std::string key = fernet::generate_key();
  nlohmann::ordered_json config = nlohmann::ordered_json{
      {"version", "1.0"},
      {"store_id", "1"},
      {"stores", {{"1", with_name(databases.config_section(store_database), "Main Street Test")}}},
      {"checkin", databases.config_section(checkin_database)},
      {"dialpad", {{"api_key", "test-only"}, {"from_number", "0"}, {"user_id", "0"}, {"sender_group_id", "0"}}},
      {"default_language", "en"},
      {"client_timezone", "America/New_York"},
      {"printer", {{"ip", "virtual"}, {"port", 0}}},
  };

 private:
  static nlohmann::ordered_json with_name(nlohmann::ordered_json section, const char* store_name) {
    section["store"] = store_name;
    return section;
  }

  QTemporaryDir root_;
  QString previous_directory_;
};

// Runs the event loop until the start-up has come to its end: the database check has reported,
// or an earlier step has put up the out-of-service page. The limit is a watchdog only.
inline BackgroundWindow::Service wait_for_start_up(const BackgroundWindow& window) {
  QElapsedTimer clock;
  clock.start();
  while (window.service() == BackgroundWindow::Service::starting && clock.elapsed() < 30000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return window.service();
}

inline bool in_service(const BackgroundWindow& window) {
  return wait_for_start_up(window) == BackgroundWindow::Service::in_service;
}

}  // namespace kiosk::testing
