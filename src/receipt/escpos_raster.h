#pragma once
// The ESC/POS raster bit image (GS v 0): an RGB image turned into one bit per pixel by luminance
// and Floyd-Steinberg error diffusion, then packed as the printer reads it. Pure functions.

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <vector>

namespace kiosk {

// One bit per pixel, rows top to bottom, pixels left to right; 1 = a dark pixel, which the
// printer prints as a dot.
struct BitImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bits;  // width * height values, each 0 or 1

  bool at(int x, int y) const { return bits[static_cast<std::size_t>(y) * width + x] != 0; }
  friend bool operator==(const BitImage&, const BitImage&) = default;
};

// ITU-R 601-2 luminance of one pixel: (299 R + 587 G + 114 B) / 1000, rounded to the nearest level.
int luminance_601(int red, int green, int blue);

// Luminance of every pixel, then Floyd-Steinberg (7/16 right, 3/16 below left, 5/16 below,
// 1/16 below right, rows left to right): a pixel whose level plus the error it received is below
// 128 becomes dark (1). Any QImage format; a null image gives an empty BitImage.
BitImage dither_floyd_steinberg(const QImage& image);

// GS v 0 with m = 0: 1D 76 30 00, the width in bytes ((width + 7) / 8) and the height in pixels,
// each 16-bit little-endian, then the rows packed leftmost pixel in the most significant bit,
// the last byte of a row filled with 0 bits. Throws std::length_error when either size does not
// fit in 16 bits.
QByteArray raster_bit_image_command(const BitImage& image);

}  // namespace kiosk
