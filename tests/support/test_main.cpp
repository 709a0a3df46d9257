// Test main: every test process gets its own temporary HOME and data folder, so no test touches
// the real user's configuration or logs, and a QApplication under the offscreen platform.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("KIOSK_BUILD_DIR")) qputenv("KIOSK_BUILD_DIR", KIOSK_TEST_MAIN_BUILD_DIR);
  if (qEnvironmentVariableIsEmpty("KIOSK_SOURCE_DIR")) qputenv("KIOSK_SOURCE_DIR", KIOSK_TEST_MAIN_SOURCE_DIR);
  QTemporaryDir home;
  qputenv("HOME", QDir::toNativeSeparators(home.path()).toUtf8());
  qputenv("USERPROFILE", QDir::toNativeSeparators(home.path()).toUtf8());
  qputenv("XDG_DATA_HOME", QDir::toNativeSeparators(home.filePath(".local/share")).toUtf8());
  qputenv("LOCALAPPDATA", QDir::toNativeSeparators(home.filePath("AppData/Local")).toUtf8());
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
