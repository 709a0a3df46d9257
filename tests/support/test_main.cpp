// Test main: every test process gets its own temporary HOME and data folder, so no test touches
// the real user's configuration or logs, and a QApplication under the offscreen platform.
#include "shell/display_scale.h"
#include "support/environment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The offscreen platform's own screen is 800 x 600, smaller than the kiosk's window: give the
  // tests one tall enough for the kiosk and every dialog below its input group, and wider than
  // tall, so that the main window lays the kiosk out side by side, as designed. A test that needs
  // the screen's edge moves its window there. KIOSK_TEST_SCREEN=WIDTHxHEIGHT gives a real kiosk
  // display instead, with the program's own display scale chosen for it.
  const QStringList display = qEnvironmentVariable("KIOSK_TEST_SCREEN").split(u'x');
  const bool kiosk_display = display.size() == 2;
  QTemporaryDir screen_folder;
  std::optional<QTemporaryDir> local_screen_folder;
  if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
    QString screen_file = screen_folder.filePath(QStringLiteral("screen.json"));
    // Qt splits the platform's arguments at ':', which a Windows path has after its drive
    // letter: such a file goes in a folder under the working directory, named relatively.
    if (screen_file.contains(QLatin1Char(':'))) {
      local_screen_folder.emplace(QDir::current().filePath(QStringLiteral("offscreen-screen-XXXXXX")));
      screen_file = QDir::current().relativeFilePath(local_screen_folder->filePath(QStringLiteral("screen.json")));
    }
    QFile file(screen_file);
    if (file.open(QIODevice::WriteOnly)) {
      const QString width = kiosk_display ? display[0] : QStringLiteral("2560");
      const QString height = kiosk_display ? display[1] : QStringLiteral("2160");
      file.write(QStringLiteral(R"({"screens": [{"name": "test", "x": 0, "y": 0, "width": %1, "height": %2,
                     "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                     .arg(width, height)
                     .toUtf8());
      file.close();
      qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screen_file).toUtf8());
    }
  }
  if (qEnvironmentVariableIsEmpty("KIOSK_BUILD_DIR")) qputenv("KIOSK_BUILD_DIR", KIOSK_TEST_MAIN_BUILD_DIR);
  if (qEnvironmentVariableIsEmpty("KIOSK_SOURCE_DIR")) qputenv("KIOSK_SOURCE_DIR", KIOSK_TEST_MAIN_SOURCE_DIR);
  QTemporaryDir home;
  kiosk::testing::set_environment("HOME", QDir::toNativeSeparators(home.path()));
  kiosk::testing::set_environment("USERPROFILE", QDir::toNativeSeparators(home.path()));
  kiosk::testing::set_environment("XDG_DATA_HOME", QDir::toNativeSeparators(home.filePath(".local/share")));
  kiosk::testing::set_environment("LOCALAPPDATA", QDir::toNativeSeparators(home.filePath("AppData/Local")));
  QApplication app(argc, argv);
  if (kiosk_display) kiosk::apply_display_scale();
  return RUN_ALL_TESTS();
}
