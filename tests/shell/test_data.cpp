#include "test_data.h"

#include <QFile>

namespace kiosk::testing {

nlohmann::json fernet_vectors(const QString& name) {
  QFile file(source_path(QStringLiteral("tests/shell/data/fernet/%1.json").arg(name)));
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  return nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
}

}  // namespace kiosk::testing
