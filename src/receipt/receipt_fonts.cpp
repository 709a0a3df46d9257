#include "receipt/receipt_fonts.h"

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

}  // namespace

ReceiptFonts::ReceiptFonts(const QString& latin_path, const QString& cjk_path) : latin_(latin_path) {
  if (!cjk_path.isEmpty()) {
    cjk_.emplace(cjk_path);
    cjk_family_ = cjk_->family();
  } else {
    cjk_family_ = installed_cjk_family();
  }
}

}  // namespace kiosk
