// The one-bit conversion and the GS v 0 packing the printer receives.
#include "receipt/escpos_raster.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <vector>

namespace kiosk {
namespace {

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

BitImage bits_of(int width, const std::vector<std::vector<int>>& rows) {
  BitImage image;
  image.width = width;
  image.height = static_cast<int>(rows.size());
  for (const auto& row : rows) {
    for (int bit : row) image.bits.push_back(static_cast<std::uint8_t>(bit));
  }
  return image;
}

QImage grey_image(int width, int height, int level) {
  QImage image(width, height, QImage::Format_RGB888);
  image.fill(QColor(level, level, level));
  return image;
}

TEST(RasterBitImage, TenByTwoExampleGivesTheDocumentedBytes) {
  // Pixels 1, 2 and 10 of each row are set.
  const BitImage image = bits_of(10, {{1, 1, 0, 0, 0, 0, 0, 0, 0, 1}, {1, 1, 0, 0, 0, 0, 0, 0, 0, 1}});
  EXPECT_EQ(raster_bit_image_command(image).toHex(' '), hex("1D 76 30 00 02 00 02 00 C0 40 C0 40").toHex(' '));
}

TEST(RasterBitImage, TenByTwoImageThroughTheDitherGivesTheSameBytes) {
  // A pure black and white picture has no error to spread, so the dither keeps it as it is.
  QImage image(10, 2, QImage::Format_RGB888);
  image.fill(Qt::white);
  for (int y = 0; y < 2; ++y) {
    for (int x : {0, 1, 9}) image.setPixelColor(x, y, Qt::black);
  }
  EXPECT_EQ(raster_bit_image_command(dither_floyd_steinberg(image)).toHex(' '),
            hex("1D 76 30 00 02 00 02 00 C0 40 C0 40").toHex(' '));
}

TEST(RasterBitImage, RowsNotAMultipleOfEightArePaddedWithZeroBits) {
  struct Case {
    int width;
    const char* want_hex;  // two rows, every pixel set
  };
  const Case cases[] = {
      {1, "1D 76 30 00 01 00 02 00 80 80"},
      {7, "1D 76 30 00 01 00 02 00 FE FE"},
      {8, "1D 76 30 00 01 00 02 00 FF FF"},
      {9, "1D 76 30 00 02 00 02 00 FF 80 FF 80"},
      {17, "1D 76 30 00 03 00 02 00 FF FF 80 FF FF 80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const BitImage image = bits_of(c.width, {std::vector<int>(c.width, 1), std::vector<int>(c.width, 1)});
    EXPECT_EQ(raster_bit_image_command(image).toHex(' '), hex(c.want_hex).toHex(' '));
  }
}

TEST(RasterBitImage, SizesBeyondSixteenBitsAreRefused) {
  BitImage tall;
  tall.width = 1;
  tall.height = 0x10000;
  tall.bits.assign(0x10000, 0);
  EXPECT_THROW(raster_bit_image_command(tall), std::length_error);
}

TEST(Luminance, UsesTheItu601Weights) {
  struct Case {
    QColor colour;
    int want;
  };
  const Case cases[] = {
      {QColor(255, 0, 0), 76},     // 76.245
      {QColor(0, 255, 0), 150},    // 149.685
      {QColor(0, 0, 255), 29},     // 29.07
      {QColor(255, 255, 255), 255},
      {QColor(0, 218, 0), 128},    // 127.966 rounds up: no dot, where an equal-weight grey is dark
      {QColor(0, 217, 0), 127},    // 127.379
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour.name().toStdString());
    EXPECT_EQ(luminance_601(c.colour.red(), c.colour.green(), c.colour.blue()), c.want);
    QImage one(1, 1, QImage::Format_RGB888);
    one.setPixelColor(0, 0, c.colour);
    EXPECT_EQ(dither_floyd_steinberg(one).at(0, 0), c.want < 128);  // 1: a dark dot
  }
}

TEST(FloydSteinberg, SpreadsTheErrorWithTheClassicWeights) {
  // Worked by hand, levels in whole steps, received error divided by 16 toward zero:
  // row 0: 100 -> black (error 100); 100 + 700/16 = 143 -> white (error -112).
  // row 1: 100 + (500 - 336)/16 = 110 -> black (error 110); 100 + (100 - 560 + 770)/16 = 119 -> black.
  EXPECT_EQ(dither_floyd_steinberg(grey_image(2, 2, 100)), bits_of(2, {{1, 0}, {1, 1}}));
  // One row (7/16 to the right): 100 black; 143 white; 100 - 784/16 = 51 black; 100 + 357/16 = 122 black.
  EXPECT_EQ(dither_floyd_steinberg(grey_image(4, 1, 100)), bits_of(4, {{1, 0, 1, 1}}));
  // One column (5/16 below): 100 black; 100 + 500/16 = 131 white.
  EXPECT_EQ(dither_floyd_steinberg(grey_image(1, 2, 100)), bits_of(1, {{1}, {0}}));
  // 3/16 below left: rows {0, 100} {100, 0}. (1,0) = 100 black; (0,1) = 100 + 300/16 = 118 black
  // (with 5/16 it would be 131, white); (1,1) = 0 + (500 + 826)/16 = 82 black.
  QImage corner = grey_image(2, 2, 0);
  corner.setPixelColor(1, 0, QColor(100, 100, 100));
  corner.setPixelColor(0, 1, QColor(100, 100, 100));
  EXPECT_EQ(dither_floyd_steinberg(corner), bits_of(2, {{1, 1}, {1, 1}}));
}

TEST(FloydSteinberg, KeepsTheAverageBrightnessOfAGreyArea) {
  for (int level : {32, 100, 128, 200, 240}) {
    SCOPED_TRACE(level);
    const BitImage image = dither_floyd_steinberg(grey_image(64, 64, level));
    int dark = 0;
    for (std::uint8_t bit : image.bits) dark += bit;
    EXPECT_NEAR(static_cast<double>(dark) / image.bits.size(), 1.0 - level / 255.0, 0.02);
  }
}

TEST(FloydSteinberg, KeepsPureBlackAndWhiteAndReadsAnyFormat) {
  QImage image(3, 1, QImage::Format_ARGB32);
  image.setPixelColor(0, 0, Qt::white);
  image.setPixelColor(1, 0, Qt::black);
  image.setPixelColor(2, 0, Qt::white);
  EXPECT_EQ(dither_floyd_steinberg(image), bits_of(3, {{0, 1, 0}}));
  EXPECT_EQ(dither_floyd_steinberg(QImage()), BitImage{});
}

}  // namespace
}  // namespace kiosk
