#pragma once
// An opaque picture held as a 4:2:0 JPEG holds one: brightness (luma) a byte a pixel, the two
// colour differences (chroma) a byte each per square of 2 x 2 pixels, 1.5 bytes a pixel in all
// instead of 3. Turned into 32-bit pixels only for the rows being drawn. Copies share the planes,
// which are never changed once made.

#include <QImage>
#include <QSize>
#include <QtGlobal>

#include <cstdlib>
#include <memory>
#include <optional>

namespace kiosk {

struct FreeMemory {
  void operator()(uchar* memory) const { std::free(memory); }
};
// Memory from std::malloc, freed with std::free.
using MallocBytes = std::unique_ptr<uchar, FreeMemory>;

class YCbCrPicture {
 public:
  // The most levels by which any colour channel of any pixel may come back different from the
  // picture the planes were made from; beyond it the picture is not held as planes.
  static constexpr int kMostLevelsOff = 6;

  // The planes of the opaque picture of `size` in `pixels` (std::malloc'd, Format_RGB32, lines of
  // exactly width x 4 bytes), made in the same memory, which is shrunk to the luma plane: at no
  // moment is there a second picture. When the planes would give back some channel of some pixel
  // more than kMostLevelsOff levels off (sharp colour detail, which sharing chroma blurs), gives
  // nothing and leaves `pixels` as it was. An empty size or no memory gives nothing.
  static std::optional<YCbCrPicture> from_rgb32(MallocBytes& pixels, QSize size);

  QSize size() const { return size_; }

  // `rows` rows of `width` pixels starting at `from` (inside the picture) as 32-bit pixels
  // (Format_RGB32), each row of the output starting `stride` bytes after the previous one.
  void to_rgb32(QPoint from, int width, int rows, uchar* out, qsizetype stride) const;

  // The whole picture as one Format_RGB888 image.
  QImage to_image() const;

 private:
  struct Planes;
  YCbCrPicture(std::shared_ptr<const Planes> planes, QSize size);

  std::shared_ptr<const Planes> planes_;
  QSize size_;
};

}  // namespace kiosk
