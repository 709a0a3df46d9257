#pragma once
// Points the process's home and data folders into `home`, so that a benchmark's logs and data
// stay out of the real user's folders. Call before the application object exists.

#include <QDir>
#include <QTemporaryDir>
#include <QtGlobal>

inline void use_private_home(const QTemporaryDir& home) {
  qputenv("HOME", QDir::toNativeSeparators(home.path()).toUtf8());
  qputenv("XDG_DATA_HOME", QDir::toNativeSeparators(home.filePath(QStringLiteral(".local/share"))).toUtf8());
  qputenv("LOCALAPPDATA", QDir::toNativeSeparators(home.filePath(QStringLiteral("AppData/Local"))).toUtf8());
}
