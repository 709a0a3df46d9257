/*
 * Puts one variable into the running process's environment through the platform's own call,
 * replacing a value the name already had; the name is read as Latin-1 on Windows.
 */
#include "support/environment.h"

#include <QByteArray>
#include <QtGlobal>

#ifdef Q_OS_WIN
#include <cstdlib>
#include <string>
#endif

namespace kiosk::testing {

void set_environment(const char* name, const QString& value) {
#ifdef Q_OS_WIN
  const std::wstring wide_name = QString::fromLatin1(name).toStdWString();
  const std::wstring wide_value = value.toStdWString();
  _wputenv_s(wide_name.c_str(), wide_value.c_str());
#else
  qputenv(name, value.toUtf8());
#endif
}

}  // namespace kiosk::testing
