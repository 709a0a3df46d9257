#include "receipt/escpos_raster.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace kiosk {
namespace {

constexpr int kWhite = 255;
constexpr int kThreshold = 128;

void append_le16(QByteArray& out, int value) {
  out.append(static_cast<char>(value & 0xFF));
  out.append(static_cast<char>((value >> 8) & 0xFF));
}

}  // namespace

int luminance_601(int red, int green, int blue) { return (299 * red + 587 * green + 114 * blue + 500) / 1000; }

// Qt's own dithering (Qt::DiffuseDither) uses its own weights and grey levels, so the printer's
// picture would depend on the Qt version; this small loop keeps it fixed.
BitImage dither_floyd_steinberg(const QImage& image) {
  BitImage result;
  if (image.isNull()) return result;
  const QImage rgb = image.format() == QImage::Format_RGB888 ? image : image.convertToFormat(QImage::Format_RGB888);
  result.width = rgb.width();
  result.height = rgb.height();
  result.bits.assign(static_cast<std::size_t>(result.width) * result.height, 0);

  // Error received by the pixels of this row and the next, in sixteenths of a level, with one
  // spare column on each side so the edges need no special case.
  std::vector<int> current(result.width + 2, 0);
  std::vector<int> next(result.width + 2, 0);
  for (int y = 0; y < result.height; ++y) {
    const uchar* pixel = rgb.constScanLine(y);
    for (int x = 0; x < result.width; ++x, pixel += 3) {
      const int level = luminance_601(pixel[0], pixel[1], pixel[2]) + current[x + 1] / 16;
      const bool dark = level < kThreshold;
      result.bits[static_cast<std::size_t>(y) * result.width + x] = dark ? 1 : 0;
      const int error = level - (dark ? 0 : kWhite);
      current[x + 2] += error * 7;
      next[x] += error * 3;
      next[x + 1] += error * 5;
      next[x + 2] += error;
    }
    std::swap(current, next);
    std::fill(next.begin(), next.end(), 0);
  }
  return result;
}

QByteArray raster_bit_image_command(const BitImage& image) {
  const int bytes_per_row = (image.width + 7) / 8;
  if (bytes_per_row > 0xFFFF || image.height > 0xFFFF) {
    throw std::length_error("Raster image too large for GS v 0: " + std::to_string(image.width) + " x " +
                            std::to_string(image.height) + " pixels");
  }
  QByteArray out;
  out.reserve(8 + static_cast<qsizetype>(bytes_per_row) * image.height);
  out.append("\x1D\x76\x30\x00", 4);
  append_le16(out, bytes_per_row);
  append_le16(out, image.height);
  for (int y = 0; y < image.height; ++y) {
    for (int column = 0; column < bytes_per_row; ++column) {
      unsigned byte = 0;
      for (int bit = 0; bit < 8; ++bit) {
        const int x = column * 8 + bit;
        if (x < image.width && image.at(x, y)) byte |= 0x80u >> bit;
      }
      out.append(static_cast<char>(byte));
    }
  }
  return out;
}

}  // namespace kiosk
