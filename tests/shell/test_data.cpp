#include "test_data.h"

#include <QDir>
#include <QFile>

namespace kiosk::testing {

namespace {

QString folder(const char* variable, const char* built_in) {
  const QString given = qEnvironmentVariable(variable);
  return given.isEmpty() ? QString::fromUtf8(built_in) : given;
}

}  // namespace

QString source_path(const QString& relative) {
  return QDir(folder("KIOSK_SOURCE_DIR", KIOSK_TEST_SOURCE_DIR)).filePath(relative);
}

QString build_path(const QString& relative) {
  return QDir(folder("KIOSK_BUILD_DIR", KIOSK_TEST_BUILD_DIR)).filePath(relative);
}

nlohmann::json fernet_vectors(const QString& name) {
  QFile file(source_path(QStringLiteral("tests/shell/data/fernet/%1.json").arg(name)));
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  return nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
}

}  // namespace kiosk::testing
