#pragma once
// Paths of the shell tests' data files and of the built programs: from the variables that
// kiosk_add_test() sets, else from the folders this test was built from.

#include <QString>

#include <nlohmann/json.hpp>

namespace kiosk::testing {

QString source_path(const QString& relative);
QString build_path(const QString& relative);

// One of the Fernet vector files (generate, verify, invalid) as JSON; null when unreadable.
nlohmann::json fernet_vectors(const QString& name);

}  // namespace kiosk::testing
