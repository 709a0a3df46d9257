#include "receipt/receipt_text_raster.h"

#include "receipt/receipt_fonts.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <stdexcept>

namespace kiosk {
namespace {

constexpr int kDarkBelow = 128;  // a grey level below this prints as a dot
// Space above and below each line: hinted glyphs may reach a row past the font's own ascent and
// descent, and lines of paper need some air between them anyway.
constexpr int kLinePaddingDots = 4;

QFont receipt_font(const QString& family, int pixels, bool bold = false) {
  QFont font(family);
  font.setPixelSize(pixels);
  font.setBold(bold);
  // Pure black and white glyphs, fitted to the dot grid: grey edges would only come out ragged
  // on a printer that has no grey.
  font.setStyleStrategy(QFont::NoAntialias);
  font.setHintingPreference(QFont::PreferFullHinting);
  return font;
}

// Whether `font` itself has a glyph for every character of `text` (blanks aside), without Qt's
// fallback to other fonts.
bool writes_all_of(const QFont& font, const QString& text) {
  const QFontMetrics metrics(font);
  for (const char32_t character : text.toUcs4()) {
    if (QChar::isSpace(character)) continue;
    if (!metrics.inFontUcs4(character)) return false;
  }
  return true;
}

QString family_for(const QString& line, const ReceiptFonts& fonts) {
  if (fonts.cjk_family().isEmpty() || writes_all_of(receipt_font(fonts.latin_family(), kReceiptTextPixels), line)) {
    return fonts.latin_family();
  }
  return fonts.cjk_family();
}

BitImage ink_of(const QImage& image) {
  BitImage bits;
  bits.width = image.width();
  bits.height = image.height();
  bits.bits.assign(static_cast<std::size_t>(bits.width) * bits.height, 0);
  for (int y = 0; y < image.height(); ++y) {
    const uchar* row = image.constScanLine(y);
    for (int x = 0; x < image.width(); ++x) {
      if (row[x] < kDarkBelow) bits.bits[static_cast<std::size_t>(y) * bits.width + x] = 1;
    }
  }
  return bits;
}

// One text line, wrapped and centred in `width` dots; `tail` (in `tail_font`) continues it.
BitImage draw_line(const QString& text, const QFont& font, int width, const QString& tail = QString(),
                   const QFont& tail_font = QFont()) {
  QTextLayout layout(text + tail, font);
  QTextOption option(Qt::AlignHCenter);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  if (!tail.isEmpty()) {
    QTextLayout::FormatRange range;
    range.start = static_cast<int>(text.size());
    range.length = static_cast<int>(tail.size());
    range.format.setFont(tail_font);
    layout.setFormats({range});
  }
  qreal height = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    line.setPosition(QPointF(0, height));
    height += line.height();
  }
  layout.endLayout();

  QImage image(width, static_cast<int>(std::ceil(height)) + 2 * kLinePaddingDots, QImage::Format_Grayscale8);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.setPen(Qt::black);
    layout.draw(&painter, QPointF(0, kLinePaddingDots));
  }
  return ink_of(image);
}

// The font of the check-in number line: the largest bold type, from the number's own size down to
// the text's, in which the whole line fits on the paper with a dot to spare on either side; the
// text's own type when even its bold is too wide (it then wraps only for a number no receipt
// reaches).
QFont checkin_number_font(const QString& family, const QString& line, int width) {
  const auto fits = [&](const QFont& font) {
    QTextLayout layout(line, font);
    layout.beginLayout();
    QTextLine text_line = layout.createLine();
    text_line.setNumColumns(static_cast<int>(line.size()));
    layout.endLayout();
    return std::ceil(text_line.naturalTextWidth()) <= width - 4;
  };
  for (int pixels = kCheckinNumberPixels; pixels >= kReceiptTextPixels; --pixels) {
    const QFont font = receipt_font(family, pixels, true);
    if (fits(font)) return font;
  }
  return receipt_font(family, kReceiptTextPixels);
}

}  // namespace

QString checkin_number_line(std::optional<std::int64_t> checkin_number, const QString& label,
                            const QString& no_number) {
  return label + QStringLiteral(": ") + (checkin_number ? QString::number(*checkin_number) : no_number);
}

std::vector<BitImage> receipt_text_rasters(std::optional<std::int64_t> checkin_number, const QString& receipt_text,
                                           bool scan_label, const ReceiptFonts& fonts, int width_dots,
                                           const QString& number_label) {
  if (width_dots < 8) throw std::invalid_argument("A receipt must be at least 8 dots wide");
  std::vector<BitImage> rasters;
  if (checkin_number) {
    const QString line = checkin_number_line(checkin_number, number_label);
    rasters.push_back(draw_line(line, checkin_number_font(family_for(line, fonts), line, width_dots), width_dots));
  }
  const QStringList lines = receipt_text.split(QLatin1Char('\n'));
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QFont font = receipt_font(family_for(lines[i], fonts), kReceiptTextPixels);
    const bool last = i + 1 == lines.size();
    if (last && scan_label) {
      rasters.push_back(draw_line(lines[i], font, width_dots, QString::fromLatin1(kScanLabel),
                                  receipt_font(fonts.latin_family(), kScanLabelPixels)));
    } else {
      rasters.push_back(draw_line(lines[i], font, width_dots));
    }
  }
  return rasters;
}

}  // namespace kiosk
