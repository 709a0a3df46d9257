// A picture held as luma and quarter-size chroma planes: made only when it gives the picture back
// within a few levels, in place, and drawn row by row from any part of it.
#include "app/ycbcr_picture.h"

#include <QDir>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace kiosk {
namespace {

// `picture` in memory of its own, as YCbCrPicture::from_rgb32 takes it: 32 bits a pixel, packed lines.
MallocBytes malloc_copy(const QImage& picture) {
  const QImage rgb32 = picture.convertToFormat(QImage::Format_RGB32);
  const qsizetype line = qsizetype(rgb32.width()) * 4;
  MallocBytes memory(static_cast<uchar*>(std::malloc(std::size_t(line * rgb32.height()))));
  for (int y = 0; y < rgb32.height(); ++y) std::memcpy(memory.get() + y * line, rgb32.constScanLine(y), std::size_t(line));
  return memory;
}

struct Differences {
  int largest = 0;
  double mean = 0;
};

Differences differences(const QImage& a, const QImage& b) {
  const QImage left = a.convertToFormat(QImage::Format_RGB32);
  const QImage right = b.convertToFormat(QImage::Format_RGB32);
  Differences result;
  long long sum = 0;
  for (int y = 0; y < left.height(); ++y) {
    for (int x = 0; x < left.width(); ++x) {
      const QRgb l = left.pixel(x, y);
      const QRgb r = right.pixel(x, y);
      for (const int d : {std::abs(qRed(l) - qRed(r)), std::abs(qGreen(l) - qGreen(r)), std::abs(qBlue(l) - qBlue(r))}) {
        result.largest = std::max(result.largest, d);
        sum += d;
      }
    }
  }
  result.mean = double(sum) / (3.0 * left.width() * left.height());
  return result;
}

// A smooth, opaque picture in every colour channel, as a background would be.
QImage gradient(QSize size) {
  QImage picture(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x) picture.setPixel(x, y, qRgb(20 + x % 200, 60 + y % 150, 140 + (x + y) % 100));
  }
  return picture;
}

QImage design(QSize size) {
  QImageReader reader(QDir(qEnvironmentVariable("KIOSK_SOURCE_DIR")).filePath("resources/img/bg.jpg"));
  reader.setScaledSize(size);
  return reader.read().convertToFormat(QImage::Format_RGB32);
}

// Smooth pictures, odd sizes included (their last column and row have chroma of their own), come
// back within a few levels, and on average well under one: no channel is shifted.
TEST(YCbCrPicture, GivesBackASmoothPictureWithinAFewLevels) {
  struct Case {
    const char* name;
    QImage picture;
    int largest;
    double mean;
  };
  // The gradient changes every channel from each pixel to the next, which shared chroma averages:
  // about half a level on average. The design's own chroma is shared as the file shares it.
  const Case cases[] = {
      {"the design at 1920x1080", design(QSize(1920, 1080)), 2, 0.01},
      {"the design scaled to 1366x768", design(QSize(1366, 768)), 4, 0.1},
      {"a gradient of odd width and height", gradient(QSize(33, 17)), 3, 0.6},
      {"one pixel", gradient(QSize(1, 1)), 1, 0.6},
      {"one row", gradient(QSize(7, 1)), 3, 0.6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.picture.isNull());
    MallocBytes memory = malloc_copy(c.picture);
    const std::optional<YCbCrPicture> planes = YCbCrPicture::from_rgb32(memory, c.picture.size());
    ASSERT_TRUE(planes.has_value());
    EXPECT_EQ(memory, nullptr);  // taken over
    ASSERT_EQ(planes->size(), c.picture.size());
    const QImage back = planes->to_image();
    EXPECT_EQ(back.format(), QImage::Format_RGB888);
    const Differences d = differences(back, c.picture);
    EXPECT_LE(d.largest, c.largest);
    EXPECT_LT(d.mean, c.mean);
  }
}

// Sharp colour detail would be blurred by sharing chroma between four pixels: no planes, and the
// picture is left exactly as it was. Nothing to convert gives nothing.
TEST(YCbCrPicture, RefusesSharpColourDetailAndLeavesThePictureAlone) {
  QImage stripes = gradient(QSize(64, 36));
  for (int y = 0; y < stripes.height(); ++y) stripes.setPixel(31, y, qRgb(220, 20, 30));  // a one-pixel red line
  MallocBytes memory = malloc_copy(stripes);
  const MallocBytes original = malloc_copy(stripes);
  EXPECT_FALSE(YCbCrPicture::from_rgb32(memory, stripes.size()).has_value());
  ASSERT_NE(memory, nullptr);
  EXPECT_EQ(std::memcmp(memory.get(), original.get(), std::size_t(64 * 36 * 4)), 0);

  MallocBytes none;
  EXPECT_FALSE(YCbCrPicture::from_rgb32(none, QSize(64, 36)).has_value());
  MallocBytes some = malloc_copy(stripes);
  EXPECT_FALSE(YCbCrPicture::from_rgb32(some, QSize()).has_value());
}

// Any part, from an odd or even column and row, converts to the same pixels as the whole picture
// has there, each output row at its stride.
TEST(YCbCrPicture, ConvertsAnyPartAsTheWholeHasIt) {
  const QImage picture = gradient(QSize(41, 23));
  MallocBytes memory = malloc_copy(picture);
  const std::optional<YCbCrPicture> planes = YCbCrPicture::from_rgb32(memory, picture.size());
  ASSERT_TRUE(planes.has_value());
  const QImage whole = planes->to_image().convertToFormat(QImage::Format_RGB32);
  const QRect parts[] = {{0, 0, 41, 23}, {1, 1, 1, 1}, {3, 2, 10, 5}, {40, 22, 1, 1}, {0, 21, 41, 2}, {27, 0, 14, 23}};
  for (const QRect& part : parts) {
    SCOPED_TRACE(QStringLiteral("%1,%2 %3x%4").arg(part.x()).arg(part.y()).arg(part.width()).arg(part.height()).toStdString());
    QImage out(part.width() + 3, part.height(), QImage::Format_RGB32);  // wider: rows at a stride of their own
    out.fill(qRgb(255, 0, 255));
    planes->to_rgb32(part.topLeft(), part.width(), part.height(), out.bits(), out.bytesPerLine());
    EXPECT_EQ(out.copy(0, 0, part.width(), part.height()), whole.copy(part));
    EXPECT_EQ(out.pixel(part.width(), part.height() - 1), qRgb(255, 0, 255));
  }
}

}  // namespace
}  // namespace kiosk
