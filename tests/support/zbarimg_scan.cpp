/*
 * Writes the image as a PNG into a temporary directory, runs the zbarimg program on it and returns
 * what it printed; the directory is deleted with its contents when the function returns.
 */
#include "support/zbarimg_scan.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace kiosk::testing {

std::optional<QString> zbarimg_scan(const QImage& image, const QStringList& extra_options) {
  const QString program = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
  if (program.isEmpty()) return std::nullopt;
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("barcode.png"));
  if (!dir.isValid() || !image.save(path)) return QStringLiteral("<cannot save the image for zbarimg>");
  QProcess zbarimg;
  zbarimg.start(program, QStringList{QStringLiteral("--raw"), QStringLiteral("-q")} + extra_options + QStringList{path});
  // Waits 30 seconds at most. A program that could not be started ends here too.
  if (!zbarimg.waitForFinished(30000)) return QStringLiteral("<zbarimg did not finish>");
  return QString::fromUtf8(zbarimg.readAllStandardOutput()).trimmed();
}

}  // namespace kiosk::testing
