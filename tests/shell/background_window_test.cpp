// The kiosk's start-up through the real main window: a deployment laid out in temporary folders
// (configuration sealed with a fresh key, resource files in the working directory, private home
// and data folders), the fatal boxes answered as staff would, and the log read from the run's
// own log file.
#include "shell/background_window.h"

#include "shell/fernet.h"
#include "shell/log_format.h"
#include "support/http_test_server.h"
#include "support/modal_answerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace kiosk {
namespace {

using testing::ModalAnswerer;
using json = nlohmann::ordered_json;

// What a fatal box showed.
struct SeenBox {
  QString title;
  QString text;
  std::optional<QMessageBox::Icon> icon;
  QStringList buttons;
  bool parent_is_main_window = false;
};

// A deployment in temporary folders: HOME (the log folder lives under it), the data directory,
// and the working directory that holds the configuration and every resource file. The test
// executable's own folder holds none of them. While alive it is the process's environment and
// working directory.
class Deployment {
 public:
  Deployment() {
    EXPECT_TRUE(root_.isValid());
    for (const char* folder : {"home", "data", "work/img", "work/fonts"}) EXPECT_TRUE(QDir(root_.path()).mkpath(folder));
    qputenv("HOME", QDir::toNativeSeparators(path("home")).toUtf8());
    qputenv("USERPROFILE", QDir::toNativeSeparators(path("home")).toUtf8());
    qputenv("XDG_DATA_HOME", QDir::toNativeSeparators(path("data")).toUtf8());
    qputenv("LOCALAPPDATA", QDir::toNativeSeparators(path("data")).toUtf8());
    qputenv("KIOSK_ENCRYPTION_KEY", QByteArray::fromStdString(key));
    qunsetenv("KIOSK_UPDATE_SERVER_URL");
    qunsetenv("KIOSK_UPDATE_PASSWORD");
    // No ODBC driver registered: both start-up connections fail until a test registers one.
    EXPECT_TRUE(QDir(root_.path()).mkpath("odbc"));
    qputenv("ODBCSYSINI", QDir::toNativeSeparators(path("odbc")).toUtf8());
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
    qunsetenv("KIOSK_UPDATE_SERVER_URL");
    qunsetenv("KIOSK_UPDATE_PASSWORD");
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
    json sealed = config;
    const auto seal = [&](json& parent, const char* member) {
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

  std::string key = fernet::generate_key();
  json config = json{
      {"version", "1.0"},
      {"store_id", "1"},
      {"stores", {{"1", section("store", "Main Street Test")}}},
      {"checkin", section("checkin")},
      {"dialpad", {{"api_key", "test-only"}, {"from_number", "0"}, {"user_id", "0"}, {"sender_group_id", "0"}}},
      {"default_language", "en"},
      {"client_timezone", "America/New_York"},
      {"printer", {{"ip", "virtual"}, {"port", 0}}},
  };

 private:
  static json section(const char* database, const char* store_name = nullptr) {
    json entry{{"host", "127.0.0.1"}, {"database", database}, {"user", "kiosk"}, {"password", "test-only"}};
    if (store_name != nullptr) entry["store"] = store_name;
    return entry;
  }

  QTemporaryDir root_;
  QString previous_directory_;
};

// Answers the next fatal box with OK, recording what it showed into `seen`.
void answer_fatal_box(ModalAnswerer& answerer, const QString& title, SeenBox& seen) {
  answerer.expect(title, [&seen](QWidget* window) {
    auto* box = qobject_cast<QMessageBox*>(window);
    ASSERT_NE(box, nullptr);
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    for (QAbstractButton* button : box->buttons()) seen.buttons << button->text().remove(QLatin1Char('&'));
    seen.parent_is_main_window = qobject_cast<BackgroundWindow*>(box->parentWidget()) != nullptr;
    ModalAnswerer::click_button(QStringLiteral("OK"))(window);
  });
}

bool any_contains(const QStringList& lines, const QString& text) {
  for (const QString& line : lines) {
    if (line.contains(text)) return true;
  }
  return false;
}

bool any_starts_with(const QStringList& lines, const QString& prefix) {
  for (const QString& line : lines) {
    if (line.startsWith(prefix)) return true;
  }
  return false;
}

// Every fatal failure before the database check: its ERROR line, its critical box, then
// nothing more: no later step runs and the window is never shown.
TEST(Startup, EachEarlyFatalFailureLogsShowsItsBoxAndStops) {
  const QString not_found_text = QStringLiteral("Configuration file not found. Please contact support.");
  const QString other_text = QStringLiteral("Error loading configuration. Please contact support.");
  struct Case {
    const char* label;
    std::function<void(Deployment&)> arrange;
    QString logged;  // the ERROR line, or its start where the description is the loader's
    QString title;
    QString text;
    QString not_reached;  // text of a later step's log line
  };
  const Case cases[] = {
      {"no configuration anywhere", [](Deployment&) {},
       "ERROR - Configuration file not found: Config file not found in any of the expected locations: "
       "['encrypted_config.json', '",
       "Configuration Error", not_found_text, "Checking for file: "},
      {"configuration sealed with another key", [](Deployment& d) { d.write_config(fernet::generate_key()); },
       "ERROR - Error loading configuration: ", "Configuration Error", other_text, "Checking for file: "},
      {"no encryption key set",
       [](Deployment& d) {
         d.write_config();
         qunsetenv("KIOSK_ENCRYPTION_KEY");
       },
       "ERROR - Error loading configuration: The encryption key is not set", "Configuration Error", other_text,
       "Checking for file: "},
      {"configuration without dialpad",
       [](Deployment& d) {
         d.config.erase("dialpad");
         d.write_config();
       },
       "ERROR - Error loading configuration: Missing member 'dialpad'", "Configuration Error", other_text,
       "Checking for file: "},
      {"style.qss nowhere",
       [](Deployment& d) {
         d.write_config();
         QFile::remove(d.path("work/style.qss"));
       },
       "ERROR - Critical file not found: File not found: style.qss", "File Error",
       "Critical file not found: File not found: style.qss. Please contact support.", "DTLang.json"},
      {"DTLang.json nowhere",
       [](Deployment& d) {
         d.write_config();
         QFile::remove(d.path("work/DTLang.json"));
       },
       "ERROR - Critical file not found: File not found: DTLang.json", "File Error",
       "Critical file not found: File not found: DTLang.json. Please contact support.", "bg.jpg"},
      {"arial.ttf nowhere",
       [](Deployment& d) {
         d.write_config();
         QFile::remove(d.path("work/fonts/arial.ttf"));
       },
       "ERROR - Critical file not found: File not found: arial.ttf", "File Error",
       "Critical file not found: File not found: arial.ttf. Please contact support.", "Current working directory: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Deployment deployment;
    c.arrange(deployment);
    ModalAnswerer answerer;
    SeenBox seen;
    answer_fatal_box(answerer, c.title, seen);

    BackgroundWindow window;

    EXPECT_TRUE(window.startup_failed());
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(answerer.all_used());
    EXPECT_EQ(answerer.seen_titles(), QStringList{c.title});
    EXPECT_EQ(seen.text, c.text);
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.buttons, QStringList{"OK"});
    EXPECT_TRUE(seen.parent_is_main_window);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Check-In Kiosk"));

    const QStringList lines = deployment.logged();
    EXPECT_TRUE(any_starts_with(lines, c.logged)) << lines.join("\n").toStdString();
    EXPECT_FALSE(any_contains(lines, c.not_reached)) << lines.join("\n").toStdString();
    // The update check, the database check and the screen all come later than every case here.
    EXPECT_FALSE(any_contains(lines, QStringLiteral("updates")));
    EXPECT_FALSE(any_contains(lines, QStringLiteral("Initializing CheckInKiosk")));
    EXPECT_FALSE(any_contains(lines, QStringLiteral("database connection")));
    EXPECT_EQ(window.centralWidget(), nullptr);
  }
}

TEST(Startup, AMissingTranslationFileEndsTheSearchBeforeTheLaterFiles) {
  Deployment deployment;
  deployment.write_config();
  QFile::remove(deployment.path("work/DTLang.json"));
  ModalAnswerer answerer;
  SeenBox seen;
  answer_fatal_box(answerer, QStringLiteral("File Error"), seen);

  BackgroundWindow window;

  const QStringList lines = deployment.logged();
  const QStringList checked = lines.filter(QRegularExpression(QStringLiteral("^DEBUG - Checking for file: ")));
  // One candidate for the style sheet (the first is found), then all five for the translations.
  ASSERT_EQ(checked.size(), 6) << lines.join("\n").toStdString();
  for (const QString& line : checked.mid(1)) EXPECT_TRUE(line.endsWith(QStringLiteral("DTLang.json"))) << line.toStdString();
  const QStringList errors = lines.filter(QRegularExpression(QStringLiteral("^ERROR - ")));
  ASSERT_EQ(errors.size(), 3) << lines.join("\n").toStdString();
  EXPECT_EQ(errors[0], QStringLiteral("ERROR - File not found: DTLang.json"));
  EXPECT_TRUE(errors[1].startsWith(QStringLiteral("ERROR - Searched paths: ['")));
  EXPECT_EQ(errors[2], QStringLiteral("ERROR - Critical file not found: File not found: DTLang.json"));
  EXPECT_EQ(seen.text, QStringLiteral("Critical file not found: File not found: DTLang.json. Please contact support."));
  EXPECT_TRUE(window.startup_failed());
  EXPECT_FALSE(window.isVisible());
}

// The steps before the database check run in their order (resource lines, style sheet, update
// check with its question, "Initializing CheckInKiosk"); both connections are tried even when
// the first fails; then the database box ends start-up.
TEST(Startup, TheDatabaseCheckComesLastTriesBothAndStops) {
  Deployment deployment;
  deployment.write_config();
  testing::HttpTestServer update_server;
  update_server.answer(QStringLiteral("/latest-version/Kiosk"), {200, R"({"version": "1.1"})"});
  qputenv("KIOSK_UPDATE_SERVER_URL", update_server.base_url().toUtf8());
  ModalAnswerer answerer;
  answerer.expect(QStringLiteral("Update Available"), ModalAnswerer::click_button(QStringLiteral("No")));
  SeenBox seen;
  answer_fatal_box(answerer, QStringLiteral("Database Connection Error"), seen);

  BackgroundWindow window;

  EXPECT_TRUE(answerer.all_used());
  EXPECT_EQ(answerer.seen_titles(), (QStringList{"Update Available", "Database Connection Error"}));
  EXPECT_EQ(seen.text, QStringLiteral("Failed to connect to one or more databases. Please contact support."));
  EXPECT_TRUE(window.startup_failed());
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(window.centralWidget(), nullptr);
  EXPECT_EQ(window.styleSheet(), QStringLiteral("QWidget { color: #102A33; }\n"));

  const QString work = QDir::toNativeSeparators(deployment.path("work"));
  const QString style = QDir::toNativeSeparators(deployment.path("work/style.qss"));
  const QStringList expected_in_order = {
      "INFO - Current working directory: " + work,
      "INFO - bg_image_path: " + QDir::toNativeSeparators(deployment.path("work/img/bg.jpg")),
      "INFO - logo_image_path: " + QDir::toNativeSeparators(deployment.path("work/img/logo.png")),
      "INFO - Stylesheet loaded successfully from " + style,
      "INFO - New version available: 1.1",
      "INFO - Initializing CheckInKiosk",
      "ERROR - Check-in database connection error: ",
      "ERROR - Store database connection error: ",
      "ERROR - Failed to establish one or more database connections. Check your configuration.",
  };
  const QStringList lines = deployment.logged();
  qsizetype at = 0;
  for (const QString& wanted : expected_in_order) {
    while (at < lines.size() && !lines[at].startsWith(wanted)) ++at;
    EXPECT_LT(at, lines.size()) << "missing or out of order: " << wanted.toStdString() << "\n"
                                << lines.join("\n").toStdString();
  }
  EXPECT_EQ(lines.filter(QStringLiteral("Initializing CheckInKiosk")).size(), 1);
}

TEST(Startup, AStyleSheetThatCannotBeReadIsLoggedAndStartUpGoesOn) {
  struct Case {
    const char* label;
    std::function<void(Deployment&)> arrange;
  };
  const Case cases[] = {
      {"a folder named style.qss",
       [](Deployment& d) {
         QFile::remove(d.path("work/style.qss"));
         QDir(d.path("work")).mkdir(QStringLiteral("style.qss"));
       }},
      {"bytes that are not text", [](Deployment& d) { d.write_text("work/style.qss", "QWidget { color: \xff\xfe\xc3; }"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Deployment deployment;
    deployment.write_config();
    c.arrange(deployment);
    ModalAnswerer answerer;
    SeenBox seen;
    answer_fatal_box(answerer, QStringLiteral("Database Connection Error"), seen);

    BackgroundWindow window;

    const QStringList lines = deployment.logged();
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^ERROR - Error loading stylesheet: .+"))).size(), 1)
        << lines.join("\n").toStdString();
    EXPECT_FALSE(any_contains(lines, QStringLiteral("Stylesheet loaded successfully")));
    EXPECT_TRUE(any_contains(lines, QStringLiteral("Initializing CheckInKiosk")));
    EXPECT_TRUE(window.styleSheet().isEmpty());
    EXPECT_TRUE(answerer.all_used());
  }
}

// The real program with no configuration anywhere: it logs the failure and then waits in the
// critical box (nobody can press OK under the offscreen platform), never reaching the window.
TEST(Startup, TheProgramWithoutAConfigurationStopsAtItsBox) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  // A copy of the program in a folder of its own: nothing beside it either.
  const QString program = root.filePath(QStringLiteral("kiosk"));
  ASSERT_TRUE(QFile::copy(QDir(qEnvironmentVariable("KIOSK_BUILD_DIR")).filePath(QStringLiteral("bin/kiosk")), program));
  ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("work")));

  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
  environment.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  for (const char* name : {"KIOSK_ENCRYPTION_KEY", "KIOSK_UPDATE_SERVER_URL", "KIOSK_UPDATE_PASSWORD"}) {
    environment.remove(QString::fromLatin1(name));
  }
  QProcess kiosk;
  kiosk.setProcessEnvironment(environment);
  kiosk.setWorkingDirectory(root.filePath(QStringLiteral("work")));
  kiosk.start(program, {});
  ASSERT_TRUE(kiosk.waitForStarted(30000)) << kiosk.errorString().toStdString();

  QByteArray output;
  const QByteArray wanted = "ERROR - Configuration file not found: ";
  // The wait is a watchdog only: the line comes within moments.
  while (!output.contains(wanted) && kiosk.waitForReadyRead(30000)) output += kiosk.readAllStandardOutput();
  EXPECT_TRUE(output.contains(wanted)) << output.toStdString();
  EXPECT_EQ(kiosk.state(), QProcess::Running) << "the program ended instead of waiting in its box";
  EXPECT_FALSE(output.contains("Checking for file")) << output.toStdString();
  kiosk.kill();
  kiosk.waitForFinished(30000);
}

}  // namespace
}  // namespace kiosk
