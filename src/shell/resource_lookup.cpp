/*
 * Both lookups walk the same candidate list, rebuilt on each call, so its order alone decides
 * which copy of a file wins and a changed working directory counts from the next call.
 */
#include "shell/resource_lookup.h"

#include "shell/data_directory.h"
#include "shell/list_text.h"
#include "shell/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace kiosk {
namespace {

// Joins with the platform's separator without doubling one already there (a root directory).
QString join(const QString& directory, const QString& name) {
  const QString separator = QDir::separator();
  return directory.endsWith(separator) ? directory + name : directory + separator + name;
}

QStringList candidates(const QString& name, const QString& subdirectory) {
  // Qt gives these paths with forward slashes; without the conversion, join would miss the
  // trailing separator of a Windows root such as "C:/".
  const QString work = QDir::toNativeSeparators(QDir::currentPath());
  const QString exe = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
  const QString data = data_directory();
  const QString img = QStringLiteral("img");
  const QString fonts = QStringLiteral("fonts");

  // Order is precedence: for "logo.png", a copy in the working directory's img folder wins over
  // one beside the executable. The bare name lets an absolute path match as it stands.
  QStringList list{join(work, name), join(join(work, img), name), name, join(exe, name), join(data, name)};
  // An empty subdirectory would only repeat the plain paths, since join(base, "") ends in a
  // separator.
  if (!subdirectory.isEmpty()) {
    for (const QString& base : {work, exe, data}) list << join(join(base, subdirectory), name);
  }
  // Case-sensitive on purpose: "logo.PNG" gets no image-folder candidates.
  if (name.endsWith(QLatin1String(".ttf"))) {
    for (const QString& base : {work, exe, data}) list << join(join(base, fonts), name);
  }
  if (name.endsWith(QLatin1String(".jpg")) || name.endsWith(QLatin1String(".png")) ||
      name.endsWith(QLatin1String(".jpeg"))) {
    for (const QString& base : {work, exe, data}) list << join(join(base, img), name);
  }
  return list;
}

}  // namespace

QString find_file(const QString& name, const QString& subdirectory) {
  for (const QString& path : candidates(name, subdirectory)) {
    if (QFileInfo::exists(path)) return path;
  }
  return {};
}

QString load_file(const QString& name, const QString& subdirectory) {
  // Kept whole because the failure branch logs every path, not just the last one tried.
  const QStringList list = candidates(name, subdirectory);
  for (const QString& path : list) {
    log::debug(QStringLiteral("Checking for file: ") + path);
    if (QFileInfo::exists(path)) {
      log::info(QStringLiteral("File found: ") + path);
      return path;
    }
  }
  log::error(QStringLiteral("File not found: ") + name);
  log::error(QStringLiteral("Searched paths: ") + list_text(list));
  throw ResourceNotFoundError((QStringLiteral("File not found: ") + name).toStdString());
}

}  // namespace kiosk
