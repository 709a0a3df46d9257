#include "receipt/receipt_fonts.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QStringList>

namespace kiosk {
namespace {

QString installed_cjk_family() {
  const QStringList simplified = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
  const QStringList traditional = QFontDatabase::families(QFontDatabase::TraditionalChinese);
  for (const QString& family : simplified) {
    // Bitmap-only and private families (names starting with '.') are no use for raster text.
    if (!family.startsWith(QLatin1Char('.')) && traditional.contains(family) && QFontDatabase::isSmoothlyScalable(family)) {
      return family;
    }
  }
  return QString();
}

// The CJK face the kiosk ships beside its Latin font (fonts/), when it is there: the same face on
// every platform, also where the system has no Chinese font at all.
QString shipped_cjk_path(const QString& latin_path) {
  const QString path = QFileInfo(latin_path).dir().filePath(QStringLiteral("wqy-microhei.ttc"));
  return QFileInfo::exists(path) ? path : QString();
}

}  // namespace

ReceiptFonts::ReceiptFonts(const QString& latin_path, const QString& cjk_path) : latin_(latin_path) {
  const QString given = cjk_path.isEmpty() ? shipped_cjk_path(latin_path) : cjk_path;
  if (!given.isEmpty()) {
    cjk_.emplace(given);
    cjk_family_ = cjk_->family();
  } else {
    cjk_family_ = installed_cjk_family();
  }
}

}  // namespace kiosk
