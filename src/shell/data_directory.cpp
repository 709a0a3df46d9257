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
  QString home = QDir::homePath();
#ifdef Q_OS_WIN
  // The profile folder as the environment names it, as for LOCALAPPDATA above; Qt asks the
  // user's token first, which ignores a private USERPROFILE.
  const QString profile = qEnvironmentVariable("USERPROFILE").trimmed();
  if (!profile.isEmpty()) home = profile;
#endif
  return QDir::toNativeSeparators(
      QDir(home).filePath(QStringLiteral("AppData/Local/%1/logs").arg(QString::fromLatin1(kAppName))));
}

}  // namespace kiosk
