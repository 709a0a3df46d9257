#include "shell/data_directory.h"

#include <QDir>
#include <QStandardPaths>

namespace kiosk {
namespace {

constexpr auto kAppName = "Brindlow Drugs Kiosk";

QString base_data_directory() {
#ifdef Q_OS_WIN
  // The environment first, so a private LOCALAPPDATA (tests, a service account) is honoured;
  // Qt asks the shell for the known folder, which ignores it.
  const QString local = qEnvironmentVariable("LOCALAPPDATA").trimmed();
  const QString base = local.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) : local;
  return QDir(base).filePath(QStringLiteral("Brindlow"));
#else
  const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
  if (!xdg.trimmed().isEmpty()) return xdg;
  return QDir(QDir::homePath()).filePath(QStringLiteral(".local/share"));
#endif
}

}  // namespace

QString data_directory() {
  return QDir::toNativeSeparators(QDir(base_data_directory()).filePath(QString::fromLatin1(kAppName)));
}

QString log_directory() {
  return QDir::toNativeSeparators(
      QDir(QDir::homePath()).filePath(QStringLiteral("AppData/Local/%1/logs").arg(QString::fromLatin1(kAppName))));
}

}  // namespace kiosk
