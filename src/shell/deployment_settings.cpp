#include "shell/deployment_settings.h"

#include "shell/data_directory.h"

#include <QDir>
#include <QFile>
#include <QHash>

namespace kiosk {
namespace {

// The [deployment] section of an INI file: "key = value" or "key: value" lines, keys without
// regard to case, values trimmed and taken literally. QSettings is not used because its INI
// reader turns a value with a comma into a list and interprets backslashes and quotes, which a
// password may well contain.
QHash<QString, QString> read_deployment_section(const QString& path) {
  QHash<QString, QString> values;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return values;
  bool in_section = false;
  QString text = QString::fromUtf8(file.readAll());
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);  // Notepad's UTF-8 mark
  for (const QString& raw : text.split(QLatin1Char('\n'))) {
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';'))) continue;
    if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
      in_section = line.mid(1, line.size() - 2).trimmed() == QLatin1String("deployment");
      continue;
    }
    if (!in_section) continue;
    qsizetype separator = line.indexOf(QLatin1Char('='));
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    if (separator < 0 || (colon >= 0 && colon < separator)) separator = colon;
    if (separator <= 0) continue;
    values.insert(line.left(separator).trimmed().toLower(), line.mid(separator + 1).trimmed());
  }
  return values;
}

}  // namespace

DeploymentSettings read_deployment_settings() {
  const QString env_key = qEnvironmentVariable("KIOSK_ENCRYPTION_KEY").trimmed();
  const QString env_url = qEnvironmentVariable("KIOSK_UPDATE_SERVER_URL").trimmed();
  const QString env_password = qEnvironmentVariable("KIOSK_UPDATE_PASSWORD");

  QHash<QString, QString> file;
  if (env_key.isEmpty() || env_url.isEmpty() || env_password.isEmpty()) {
    file = read_deployment_section(QDir(data_directory()).filePath(QStringLiteral("deployment.ini")));
  }
  DeploymentSettings settings;
  settings.encryption_key =
      (env_key.isEmpty() ? file.value(QStringLiteral("encryption_key")) : env_key).toStdString();
  settings.update_server_url = env_url.isEmpty() ? file.value(QStringLiteral("update_server_url")) : env_url;
  settings.update_password = env_password.isEmpty() ? file.value(QStringLiteral("update_password")) : env_password;
  return settings;
}

}  // namespace kiosk
