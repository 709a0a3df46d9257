#pragma once
// Paths of the shell tests' data files and of the built programs: from the variables that
// kiosk_add_test() sets, else from the folders this test was built from.

#include <QByteArray>
#include <QLockFile>
#include <QString>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

namespace kiosk::testing {

QString source_path(const QString& relative);
QString build_path(const QString& relative);

// For one test: a fresh temporary working directory and data home (XDG_DATA_HOME, LOCALAPPDATA on
// Windows), both restored when it goes, and a lock on the test executable's own folder, which the
// cases of one executable share when ctest runs them side by side. Check ok() before use.
class TemporaryWorkingFolders {
 public:
  TemporaryWorkingFolders();
  ~TemporaryWorkingFolders();
  TemporaryWorkingFolders(const TemporaryWorkingFolders&) = delete;
  TemporaryWorkingFolders& operator=(const TemporaryWorkingFolders&) = delete;

  bool ok() const { return ok_; }

 private:
  QLockFile exe_dir_lock_;
  QTemporaryDir work_;
  QTemporaryDir data_home_;
  QString saved_cwd_;
  QByteArray saved_data_home_;
  bool ok_ = false;
};

// One of the Fernet vector files (generate, verify, invalid) as JSON; null when unreadable.
nlohmann::json fernet_vectors(const QString& name);

// The Ed25519 vectors (an object with "valid" and "invalid" entries); null when unreadable.
nlohmann::json ed25519_vectors();

}  // namespace kiosk::testing
