#include "receipt/receipt_fonts.h"

#include "shell/font_registration.h"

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
  const QString path = QFileInfo(latin_path).dir().filePath(QString::fromLatin1(kCjkFontFile));
  return QFileInfo::exists(path) ? path : QString();
}

}  // namespace

ReceiptFonts::ReceiptFonts(const QString& latin_path, const QString& cjk_path)
    : latin_(std::in_place, latin_path), latin_family_(latin_->family()) {
  const QString given = cjk_path.isEmpty() ? shipped_cjk_path(latin_path) : cjk_path;
  if (!given.isEmpty()) {
    cjk_.emplace(given);
    cjk_family_ = cjk_->family();
  } else {
    cjk_family_ = installed_cjk_family();
  }
}

std::unique_ptr<ReceiptFonts> ReceiptFonts::of_registered(const QString& latin_family, const QString& cjk_family) {
  std::unique_ptr<ReceiptFonts> fonts(new ReceiptFonts());
  fonts->latin_family_ = latin_family;
  fonts->cjk_family_ = cjk_family.isEmpty() ? installed_cjk_family() : cjk_family;
  return fonts;
}

}  // namespace kiosk
