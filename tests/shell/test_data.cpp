/*
 * Finds the shell tests' data and built programs through an environment variable or, when that is
 * empty, a compiled-in folder, parses the test vectors found there, and gives a test its own
 * working directory and data home. The vector loaders go through source_path(), so one variable
 * moves them too. TemporaryWorkingFolders changes the state of the whole process, so it must
 * outlive whatever relies on those folders.
 */
#include "test_data.h"

#include "support/environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace kiosk::testing {

namespace {

QString folder(const char* variable, const char* built_in) {
  const QString given = qEnvironmentVariable(variable);
  return given.isEmpty() ? QString::fromUtf8(built_in) : given;
}

#ifdef Q_OS_WIN
constexpr const char* kDataHomeVariable = "LOCALAPPDATA";
#else
constexpr const char* kDataHomeVariable = "XDG_DATA_HOME";
#endif

}  // namespace

TemporaryWorkingFolders::TemporaryWorkingFolders()
    : exe_dir_lock_(QDir(QCoreApplication::applicationDirPath()).filePath(".exe_dir.lock")),
      saved_cwd_(QDir::currentPath()),
      saved_data_home_(qgetenv(kDataHomeVariable)) {
  // The old values are already saved, so the destructor can put them back even after an early
  // return here.
  if (!exe_dir_lock_.lock() || !work_.isValid() || !data_home_.isValid()) return;
  if (!QDir::setCurrent(work_.path())) return;
  testing::set_environment(kDataHomeVariable, QDir::toNativeSeparators(data_home_.path()));
  ok_ = true;
}

// This body runs before the members go, so the process has left work_ before that folder is
// removed; exe_dir_lock_, declared first, is released last.
TemporaryWorkingFolders::~TemporaryWorkingFolders() {
  QDir::setCurrent(saved_cwd_);
  qputenv(kDataHomeVariable, saved_data_home_);
}

QString source_path(const QString& relative) {
  return QDir(folder("KIOSK_SOURCE_DIR", KIOSK_TEST_SOURCE_DIR)).filePath(relative);
}

QString build_path(const QString& relative) {
  return QDir(folder("KIOSK_BUILD_DIR", KIOSK_TEST_BUILD_DIR)).filePath(relative);
}

nlohmann::json fernet_vectors(const QString& name) {
  QFile file(source_path(QStringLiteral("tests/shell/data/fernet/%1.json").arg(name)));
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  // With exceptions off, malformed JSON gives a discarded value, not the null of an unreadable
  // file.
  return nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
}

nlohmann::json ed25519_vectors() {
  QFile file(source_path(QStringLiteral("tests/shell/data/ed25519/vectors.json")));
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  return nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
}

}  // namespace kiosk::testing
