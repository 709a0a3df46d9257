#pragma once
// Paths of the shell tests' data files and of the built programs, from the variables that
// kiosk_add_test() sets.

#include <QDir>
#include <QString>

#include <nlohmann/json.hpp>

namespace kiosk::testing {

inline QString source_path(const QString& relative) {
  return QDir(qEnvironmentVariable("KIOSK_SOURCE_DIR")).filePath(relative);
}

inline QString build_path(const QString& relative) {
  return QDir(qEnvironmentVariable("KIOSK_BUILD_DIR")).filePath(relative);
}

// One of the Fernet vector files (generate, verify, invalid) as JSON; null when unreadable.
nlohmann::json fernet_vectors(const QString& name);

}  // namespace kiosk::testing
