// The receipt barcode: scannable, drawn for a 203 dpi printer, and what it does with bad data.
#include "receipt/code128_barcode.h"

#include "receipt/application_font.h"
#include "receipt/escpos_raster.h"
#include "support/code128_reader.h"
#include "support/receipt_font.h"
#include "support/zbarimg_scan.h"

#include <QFile>
#include <QRect>

#include <gtest/gtest.h>

namespace kiosk {
namespace {

constexpr double kDotsPerMm = kPrinterDpi / 25.4;

bool dark(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 128; }

bool row_has_dark(const QImage& image, int y, int from_x = 0, int to_x = -1) {
  if (to_x < 0) to_x = image.width();
  for (int x = from_x; x < to_x; ++x) {
    if (dark(image, x, y)) return true;
  }
  return false;
}

bool column_has_dark(const QImage& image, int x) {
  for (int y = 0; y < image.height(); ++y) {
    if (dark(image, x, y)) return true;
  }
  return false;
}

class Code128Barcode : public ::testing::Test {
 protected:
  QImage render(const QString& data) const { return render_code128(data, font_.family()); }

  const ApplicationFont font_{testing::receipt_font_path()};
};

TEST_F(Code128Barcode, DecodesToExactlyTheDataAndFitsThePaper) {
  for (const char* data : {"12345+'^'", "7+'^'", "123456789+'^'", "1234567890+'^'", "9999999999+'^'", "None+'^'"}) {
    SCOPED_TRACE(data);
    const QImage image = render(QString::fromLatin1(data));
    EXPECT_EQ(testing::read_code128(image), QString::fromLatin1(data));
    if (const auto scanned = testing::zbarimg_scan(image)) {
      EXPECT_EQ(*scanned, QString::fromLatin1(data));
    }
    EXPECT_LE(image.width(), kPrintableDots);
  }
}

// The printer prints a dot for every dark pixel of the rendering, and nowhere else: one image,
// one convention, for the paper and for the screen.
TEST_F(Code128Barcode, PrinterRasterIsTheRenderingsDarkPixels) {
  const QImage plain = render(QStringLiteral("12345+'^'"));
  ASSERT_EQ(plain.format(), QImage::Format_RGB888);
  const BitImage printed = dither_floyd_steinberg(plain);
  ASSERT_EQ(printed.width, plain.width());
  ASSERT_EQ(printed.height, plain.height());
  for (int y = 0; y < plain.height(); ++y) {
    for (int x = 0; x < plain.width(); ++x) {
      const QRgb pixel = plain.pixel(x, y);
      ASSERT_TRUE(pixel == qRgb(0, 0, 0) || pixel == qRgb(255, 255, 255)) << x << "," << y;
      ASSERT_EQ(printed.at(x, y), dark(plain, x, y)) << x << "," << y;
    }
  }
  EXPECT_EQ(testing::read_code128(plain), QStringLiteral("12345+'^'"));
  if (const auto scanned = testing::zbarimg_scan(plain)) {
    EXPECT_EQ(*scanned, QStringLiteral("12345+'^'"));
  }
}

TEST_F(Code128Barcode, IsDrawnForTheReceiptPrinter) {
  const QImage image = render(QStringLiteral("1234567890+'^'"));
  EXPECT_EQ(image.format(), QImage::Format_RGB888);
  EXPECT_EQ(qRound(image.dotsPerMeterX() * 0.0254), kPrinterDpi);

  // Only pure black and white: nothing for the dither to break up at the edges.
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const int grey = qGray(image.pixel(x, y));
      ASSERT_TRUE(grey == 0 || grey == 255) << x << "," << y << " is " << grey;
    }
  }

  // The bars: the first row with ink. Their columns, and so the quiet zones beside them.
  int bars_top = 0;
  while (bars_top < image.height() && !row_has_dark(image, bars_top)) ++bars_top;
  ASSERT_LT(bars_top, image.height());
  int first_bar = 0;
  while (!dark(image, first_bar, bars_top)) ++first_bar;
  int last_bar = image.width() - 1;
  while (!dark(image, last_bar, bars_top)) --last_bar;
  const int quiet_zone = qRound(3 * kDotsPerMm);
  EXPECT_GE(first_bar, quiet_zone);
  EXPECT_GE(image.width() - 1 - last_bar, quiet_zone);
  for (int x = 0; x < first_bar; ++x) ASSERT_FALSE(column_has_dark(image, x)) << "left quiet zone, x " << x;
  for (int x = last_bar + 1; x < image.width(); ++x) ASSERT_FALSE(column_has_dark(image, x)) << "right, x " << x;

  // Every bar is a whole number of 2-dot modules: the narrowest bar is exactly 2 dots.
  int narrowest = image.width();
  for (int x = first_bar; x <= last_bar;) {
    const bool ink = dark(image, x, bars_top);
    int run = 0;
    while (x <= last_bar && dark(image, x, bars_top) == ink) ++x, ++run;
    EXPECT_EQ(run % 2, 0) << "run ending at " << x;
    narrowest = std::min(narrowest, run);
  }
  EXPECT_EQ(narrowest, 2);

  // Bar height between 10 and 15 mm.
  int bars_bottom = bars_top;
  while (dark(image, first_bar, bars_bottom + 1)) ++bars_bottom;
  const double bar_mm = (bars_bottom - bars_top + 1) / kDotsPerMm;
  EXPECT_GE(bar_mm, 10.0);
  EXPECT_LE(bar_mm, 15.0);

  // The text: at least 5 mm below the bars, and as tall as 14 pt digits are at 203 dpi
  // (Liberation Sans digits are 0.7 em: about 27 dots; at the screen's 96 dpi they would be 13).
  int text_top = bars_bottom + 1;
  while (text_top < image.height() && !row_has_dark(image, text_top)) ++text_top;
  ASSERT_LT(text_top, image.height());
  EXPECT_GE((text_top - bars_bottom - 1) / kDotsPerMm, 4.9);
  // The height of the first glyph, the digit 1, read in its own columns (the apostrophes and
  // the caret at the end reach higher than the digits).
  int glyph_left = 0;
  auto column_has_text = [&](int x) {
    for (int y = text_top; y < image.height(); ++y) {
      if (dark(image, x, y)) return true;
    }
    return false;
  };
  while (!column_has_text(glyph_left)) ++glyph_left;
  int digit_top = image.height();
  int digit_bottom = -1;
  for (int y = text_top; y < image.height(); ++y) {
    if (row_has_dark(image, y, glyph_left, glyph_left + 12)) {
      digit_top = std::min(digit_top, y);
      digit_bottom = y;
    }
  }
  const int digit_height = digit_bottom - digit_top + 1;
  EXPECT_GE(digit_height, 24);
  EXPECT_LE(digit_height, 31);
}

// The ink below the bars, cropped to its bounding box: the human-readable line as drawn.
QImage caption_ink(const QImage& image) {
  int bars_top = 0;
  while (bars_top < image.height() && !row_has_dark(image, bars_top)) ++bars_top;
  int first_bar = 0;
  while (first_bar < image.width() && !dark(image, first_bar, bars_top)) ++first_bar;
  int y = bars_top;
  while (y < image.height() && dark(image, first_bar, y)) ++y;
  QRect ink;
  for (; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (dark(image, x, y)) ink |= QRect(x, y, 1, 1);
    }
  }
  return image.copy(ink);
}

// Under the bars a person reads the patient number, as they would type it at the counter; the
// scanners' +'^' stays in the bars alone. Data without it is shown as it is.
TEST_F(Code128Barcode, ReadableLineIsThePatientNumberWhileTheBarsCarryTheData) {
  struct Case {
    const char* data;
    const char* readable;
  };
  const Case cases[] = {
      {"1001+'^'", "1001"},
      {"1234567890+'^'", "1234567890"},
      {"None+'^'", "None"},
      {"+'^'", "+'^'"},  // nothing but the suffix: shown, not an empty line
      {"Peña-7", "Peña-7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    const QString data = QString::fromUtf8(c.data);
    const QString readable = QString::fromUtf8(c.readable);
    EXPECT_EQ(barcode_caption(data), readable);
    const QImage image = render(data);
    EXPECT_EQ(testing::read_code128(image), data);
    // Drawn exactly as the line of a barcode whose data is the readable text itself.
    const QImage drawn = caption_ink(image);
    ASSERT_FALSE(drawn.isNull());
    EXPECT_TRUE(drawn == caption_ink(render(readable))) << "the line under the bars is not " << c.readable;
  }
}

TEST_F(Code128Barcode, RefusesDataCode128CannotCarry) {
  struct Case {
    const char* label;
    QString data;
  };
  const Case cases[] = {
      {"empty", QString()},
      {"Chinese characters", QStringLiteral("患者12345")},
      {"far too long", QString(400, QLatin1Char('7'))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_THROW(render(c.data), BarcodeError);
  }
}

TEST_F(Code128Barcode, CarriesLatinTextAndLongNumbers) {
  // Whatever the number looks like (a decimal, letters, Latin-1 accents), the symbol is made.
  for (const QString& data : {QStringLiteral("12345.00+'^'"), QStringLiteral("Peña-7+'^'"), QString(40, QLatin1Char('1'))}) {
    SCOPED_TRACE(data.toStdString());
    const QImage image = render(data);
    EXPECT_FALSE(image.isNull());
    EXPECT_EQ(testing::read_code128(image), data);
    if (data.startsWith(QLatin1Char('1'))) {
      if (const auto scanned = testing::zbarimg_scan(image)) {
        EXPECT_EQ(*scanned, data);
      }
    }
  }
}

}  // namespace
}  // namespace kiosk
