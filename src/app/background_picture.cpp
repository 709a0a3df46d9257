#include "app/background_picture.h"

#include <QImageReader>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace kiosk {
namespace {

struct FreeMemory {
  void operator()(uchar* memory) const { std::free(memory); }
};
using Pixels = std::unique_ptr<uchar, FreeMemory>;

// The picture as the reader decodes it, an opaque one converted to three bytes a pixel.
QImage converted(QImage picture) {
  if (picture.format() == QImage::Format_RGB32) picture.convertTo(QImage::Format_RGB888);
  return picture;
}

// A 32-bit picture of `size` decoded into memory of our own, converted in place to three bytes a
// pixel and that memory shrunk to the converted size, so that at no moment are there two
// pictures. (QImage::convertTo converts in place too, but splits a large picture across as many
// new threads as the machine has cores, each of which keeps its stack and allocator arena
// afterwards.) A reader that makes a picture of its own instead (one it scales after decoding)
// gives that picture, converted by QImage.
QImage read_as_rgb888(QImageReader& reader, QSize size) {
  const qsizetype width = size.width();
  const qsizetype height = size.height();
  const qsizetype wide = width * 4;
  const qsizetype narrow = (width * 3 + 3) & ~qsizetype(3);  // QImage's lines are 4-byte aligned
  const qsizetype limit = qsizetype(QImageReader::allocationLimit()) * 1024 * 1024;
  Pixels memory;
  if (width >= 3 && height >= 1 && width <= std::numeric_limits<int>::max() / 4 && wide * height <= limit) {
    memory.reset(static_cast<uchar*>(std::malloc(static_cast<std::size_t>(wide * height))));
  }
  if (!memory) return converted(reader.read());
  {
    QImage target(memory.get(), int(width), int(height), int(wide), QImage::Format_RGB32);
    if (!reader.read(&target)) return QImage();
    if (target.constBits() != memory.get()) return converted(std::move(target));
  }
  // Line by line and pixel by pixel from the start: each three bytes written end before the next
  // pixel's four are read, and each line ends before the next line's first pixel.
  uchar* const base = memory.get();
  for (qsizetype y = 0; y < height; ++y) {
    const uchar* in = base + y * wide;
    uchar* out = base + y * narrow;
    for (qsizetype x = 0; x < width; ++x, in += 4, out += 3) {
      QRgb pixel;
      std::memcpy(&pixel, in, sizeof pixel);
      out[0] = static_cast<uchar>(qRed(pixel));
      out[1] = static_cast<uchar>(qGreen(pixel));
      out[2] = static_cast<uchar>(qBlue(pixel));
    }
  }
  if (void* smaller = std::realloc(memory.get(), static_cast<std::size_t>(narrow * height))) {
    (void)memory.release();
    memory.reset(static_cast<uchar*>(smaller));
  }
  uchar* pixels = memory.release();
  return QImage(pixels, int(width), int(height), int(narrow), QImage::Format_RGB888, [](void* info) { std::free(info); },
                pixels);
}

}  // namespace

QImage decode_background_picture(const QString& path, QSize shown) {
  QImageReader reader(path);
  // The reader scales as QLabel would (smoothly, aspect ratio not kept), and a JPEG decodes
  // faster when it is scaled down.
  const QSize full = reader.size();
  if (!shown.isEmpty() && full.isValid() && full != shown) reader.setScaledSize(shown);
  const QSize size = shown.isEmpty() ? full : shown;
  if (reader.imageFormat() == QImage::Format_RGB32 && size.isValid()) return read_as_rgb888(reader, size);
  return converted(reader.read());
}

BackgroundLabel::BackgroundLabel(QWidget* parent) : QLabel(parent) {}

void BackgroundLabel::paintEvent(QPaintEvent* event) {
  const QPixmap shown = pixmap();
  const QRect area = contentsRect();
  const qreal ratio = devicePixelRatioF();
  const QSize device_area(static_cast<int>(std::lround(area.width() * ratio)),
                          static_cast<int>(std::lround(area.height() * ratio)));
  if (shown.isNull() || !hasScaledContents() || !isEnabled() || shown.size() != device_area) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  drawFrame(&painter);
  painter.setClipRegion(event->region());
  // At its own size the picture is copied pixel for pixel; the paint engine converts its format
  // span by span as it draws.
  painter.drawPixmap(area, shown);
}

}  // namespace kiosk
