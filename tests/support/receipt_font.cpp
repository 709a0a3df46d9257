/*
 * Gives tests the font path compiled in as KIOSK_BUILD_FONT, returning it even after recording a
 * missing file as a failure.
 */
#include "support/receipt_font.h"

#include <QFile>

#include <gtest/gtest.h>

namespace kiosk::testing {

QString receipt_font_path() {
  const QString path = QStringLiteral(KIOSK_BUILD_FONT);
  if (!QFile::exists(path)) ADD_FAILURE() << "no font at " << path.toStdString() << " (build kiosk_resources first)";
  return path;
}

}  // namespace kiosk::testing
