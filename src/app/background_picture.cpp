#include "app/background_picture.h"

#include <QImageReader>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace kiosk {
namespace {

// The picture as the reader decodes it, an opaque one converted to three bytes a pixel.
QImage converted(QImage picture) {
  if (picture.format() == QImage::Format_RGB32) picture.convertTo(QImage::Format_RGB888);
  return picture;
}

// The 32-bit picture of `size` in `memory` (lines of exactly width x 4 bytes) converted in place to
// three bytes a pixel, the memory shrunk to the converted size and taken over by the image.
QImage rgb888_in_place(MallocBytes memory, QSize size) {
  const qsizetype width = size.width();
  const qsizetype height = size.height();
  const qsizetype wide = width * 4;
  const qsizetype narrow = (width * 3 + 3) & ~qsizetype(3);  // QImage's lines are 4-byte aligned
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

// A 32-bit picture of `size` decoded into memory of our own and made into planes there, or, when
// the planes would change its colours, converted there to three bytes a pixel, so that at no moment
// are there two pictures. (QImage::convertTo converts in place too, but splits a large picture
// across as many new threads as the machine has cores, each of which keeps its stack and allocator
// arena afterwards.) A reader that makes a picture of its own instead (one it scales after
// decoding) has it copied into that memory first.
BackgroundPicture read_opaque(QImageReader& reader, QSize size, bool planes) {
  const qsizetype width = size.width();
  const qsizetype height = size.height();
  const qsizetype wide = width * 4;
  const qsizetype limit = qsizetype(QImageReader::allocationLimit()) * 1024 * 1024;
  MallocBytes memory;
  if (width >= 3 && height >= 1 && width <= std::numeric_limits<int>::max() / 4 && wide * height <= limit) {
    memory.reset(static_cast<uchar*>(std::malloc(static_cast<std::size_t>(wide * height))));
  }
  if (!memory) return {std::nullopt, converted(reader.read())};
  {
    QImage target(memory.get(), int(width), int(height), int(wide), QImage::Format_RGB32);
    if (!reader.read(&target)) return {};
    if (target.constBits() != memory.get()) {
      // The reader scaled a picture of its own after decoding: it is copied into the memory,
      // which is there already, and goes on from there.
      if (target.format() != QImage::Format_RGB32 || target.size() != size) return {std::nullopt, converted(std::move(target))};
      for (qsizetype y = 0; y < height; ++y) std::memcpy(memory.get() + y * wide, target.constScanLine(int(y)), std::size_t(wide));
    }
  }
  if (planes) {
    if (std::optional<YCbCrPicture> made = YCbCrPicture::from_rgb32(memory, size)) return {std::move(made), QImage()};
  }
  return {std::nullopt, rgb888_in_place(std::move(memory), size)};
}

// At most this many pixels are converted from planes and drawn at a time (64 KiB).
constexpr int kPixelsDrawnAtATime = 16 * 1024;

// The part `area` of `planes`, whose top left pixel is drawn at `to`.
void draw_planes(QPainter& painter, const YCbCrPicture& planes, QRect area, QPoint to) {
  const int rows_at_a_time = std::clamp(kPixelsDrawnAtATime / area.width(), 1, area.height());
  QImage rows(area.width(), rows_at_a_time, QImage::Format_RGB32);
  if (rows.isNull()) return;
  for (int done = 0; done < area.height(); done += rows_at_a_time) {
    const int count = std::min(rows_at_a_time, area.height() - done);
    planes.to_rgb32(area.topLeft() + QPoint(0, done), area.width(), count, rows.bits(), rows.bytesPerLine());
    painter.drawImage(to + QPoint(0, done), rows, QRect(0, 0, area.width(), count));
  }
}

}  // namespace

BackgroundPicture decode_background_picture(const QString& path, QSize shown, bool planes) {
  QImageReader reader(path);
  // The reader scales as QLabel would (smoothly, aspect ratio not kept), and a JPEG decodes
  // faster when it is scaled down.
  const QSize full = reader.size();
  if (!shown.isEmpty() && full.isValid() && full != shown) reader.setScaledSize(shown);
  const QSize size = shown.isEmpty() ? full : shown;
  if (reader.imageFormat() == QImage::Format_RGB32 && size.isValid()) return read_opaque(reader, size, planes);
  QImage picture = converted(reader.read());
  if (picture.isNull()) return {};
  return {std::nullopt, std::move(picture)};
}

BackgroundLabel::BackgroundLabel(QWidget* parent) : QLabel(parent) {}

void BackgroundLabel::set_picture(BackgroundPicture picture) {
  planes_ = std::move(picture.planes);
  if (planes_) {
    clear();
    update();
  } else {
    // The pixmap takes over the decoded picture in its own format: no copy is made.
    setPixmap(QPixmap::fromImage(std::move(picture.image), Qt::NoFormatConversion));
  }
}

bool BackgroundLabel::has_picture() const { return planes_.has_value() || !pixmap().isNull(); }

void BackgroundLabel::paintEvent(QPaintEvent* event) {
  const QRect area = contentsRect();
  const qreal ratio = devicePixelRatioF();
  const QSize device_area(static_cast<int>(std::lround(area.width() * ratio)),
                          static_cast<int>(std::lround(area.height() * ratio)));
  if (planes_) {
    if (hasScaledContents() && isEnabled() && ratio == 1.0 && planes_->size() == area.size()) {
      QPainter painter(this);
      drawFrame(&painter);
      // Only what is being painted is converted, in small pieces: the paint engine copies 32-bit
      // rows as they are.
      for (const QRect& part : event->region() & area) {
        draw_planes(painter, *planes_, part.translated(-area.topLeft()), part.topLeft());
      }
      return;
    }
    // Stretched, shown disabled or between device pixels: QLabel's own painting, from now on.
    const QImage whole = planes_->to_image();
    planes_.reset();
    setPixmap(QPixmap::fromImage(whole, Qt::NoFormatConversion));
  }
  const QPixmap shown = pixmap();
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
