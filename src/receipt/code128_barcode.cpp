#include "receipt/code128_barcode.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <zint.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace kiosk {
namespace {

constexpr int kDotsPerModule = 2;  // 0.25 mm; with 3 dots a 3 mm quiet zone would be under 10 modules
constexpr double kQuietZoneMm = 3.0;
constexpr double kBarHeightMm = 12.0;
constexpr double kTextDistanceMm = 5.0;
constexpr double kMarginMm = 1.0;  // above the bars and below the text
constexpr double kFontPoints = 14.0;
// What the pharmacy's scanners expect after the patient number; not something a person reads.
const QLatin1String kScannerSuffix("+'^'");

int dots_of_mm(double mm) { return static_cast<int>(std::lround(mm * kPrinterDpi / 25.4)); }

void set_printer_resolution(QImage& image) {
  const int dots_per_metre = static_cast<int>(std::lround(kPrinterDpi / 0.0254));
  image.setDotsPerMeterX(dots_per_metre);
  image.setDotsPerMeterY(dots_per_metre);
}

struct ZintDeleter {
  void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};
using ZintSymbol = std::unique_ptr<zint_symbol, ZintDeleter>;

// A run of adjacent dark modules.
struct Bar {
  int first_module = 0;
  int modules = 0;
};

struct Symbol {
  int width_modules = 0;
  std::vector<Bar> bars;
};

// zint picks the code sets and the check character; its vector output hands us the bars as
// rectangles through the public API, so nothing depends on zint's internal module layout.
Symbol encode(const QString& data) {
  ZintSymbol symbol(ZBarcode_Create());
  if (!symbol) throw std::bad_alloc();
  symbol->symbology = BARCODE_CODE128;
  symbol->input_mode = UNICODE_MODE;
  symbol->show_hrt = 0;  // we draw the text ourselves, in our font
  const QByteArray utf8 = data.toUtf8();
  if (ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(utf8.constData()),
                      static_cast<int>(utf8.size())) >= ZINT_ERROR ||
      ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR) {
    throw BarcodeError("Code 128 encoding failed: " + std::string(symbol->errtxt));
  }
  Symbol result;
  result.width_modules = symbol->width;
  // zint's vector units per module depend on its scale setting; derive them instead of assuming.
  const double unit = symbol->vector->width / symbol->width;
  for (const zint_vector_rect* rect = symbol->vector->rectangles; rect != nullptr; rect = rect->next) {
    result.bars.push_back({static_cast<int>(std::lround(rect->x / unit)),
                           static_cast<int>(std::lround(rect->width / unit))});
  }
  return result;
}

QFont barcode_text_font(const QString& family) {
  QFont font(family);
  font.setPointSizeF(kFontPoints);
  // Pure black and white glyphs: grey edges would only come out ragged after dithering.
  font.setStyleStrategy(QFont::NoAntialias);
  return font;
}

}  // namespace

QString receipt_barcode_data(const QString& patient_no) { return patient_no + kScannerSuffix; }

QString barcode_caption(const QString& data) {
  if (data.size() > kScannerSuffix.size() && data.endsWith(kScannerSuffix)) return data.chopped(kScannerSuffix.size());
  return data;
}

QImage render_code128(const QString& data, const QString& font_family) {
  const Symbol symbol = encode(data);
  const QFont font = barcode_text_font(font_family);

  // Points become dots at the image's 203 dpi, not at the screen's 96 dpi.
  QImage probe(1, 1, QImage::Format_RGB32);
  set_printer_resolution(probe);
  const QFontMetrics metrics(font, &probe);

  const int quiet_zone = dots_of_mm(kQuietZoneMm);
  const int bars_width = symbol.width_modules * kDotsPerModule;
  const QString caption = barcode_caption(data);
  const int text_width = metrics.horizontalAdvance(caption);
  const int width = std::max(bars_width, text_width) + 2 * quiet_zone;
  const int bars_top = dots_of_mm(kMarginMm);
  const int bars_bottom = bars_top + dots_of_mm(kBarHeightMm);
  // The 5 mm run from the bottom edge of the bars to the top of the text's line (its ascent line),
  // so the glyphs never come closer to the bars than that.
  const int baseline = bars_bottom + dots_of_mm(kTextDistanceMm) + metrics.ascent();
  const int height = baseline + metrics.descent() + dots_of_mm(kMarginMm);

  QImage image(width, height, QImage::Format_RGB32);
  set_printer_resolution(image);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    const int bars_left = (width - bars_width) / 2;
    for (const Bar& bar : symbol.bars) {
      painter.fillRect(bars_left + bar.first_module * kDotsPerModule, bars_top, bar.modules * kDotsPerModule,
                       bars_bottom - bars_top, Qt::black);
    }
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPoint((width - text_width) / 2, baseline), caption);
  }
  return image.convertToFormat(QImage::Format_RGB888);
}

}  // namespace kiosk
