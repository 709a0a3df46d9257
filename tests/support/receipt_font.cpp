#include "support/receipt_font.h"

#include "shell/data_directory.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace kiosk::testing {

bool install_receipt_font() {
  const QString source = QStringLiteral(KIOSK_BUILD_FONT);
  const QString target_dir = QDir(data_directory()).filePath(QStringLiteral("fonts"));
  const QString target = QDir(target_dir).filePath(QStringLiteral("arial.ttf"));
  if (QFile::exists(target)) return true;
  if (!QFile::exists(source)) {
    ADD_FAILURE() << "no font at " << source.toStdString() << " (build kiosk_resources first)";
    return false;
  }
  if (!QDir().mkpath(target_dir) || !QFile::copy(source, target)) {
    ADD_FAILURE() << "cannot copy the font to " << target.toStdString();
    return false;
  }
  return true;
}

}  // namespace kiosk::testing
