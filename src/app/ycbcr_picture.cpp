#include "app/ycbcr_picture.h"

#include <QRgb>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define KIOSK_YCBCR_SSE2 1
#endif

namespace kiosk {

// Luma a byte a pixel, its lines packed; chroma a Cb and Cr pair a square of 2 x 2 pixels (the last
// column and row of an odd size cover one pixel's width or height).
struct YCbCrPicture::Planes {
  MallocBytes luma;
  std::unique_ptr<uchar[]> chroma;
  int chroma_width = 0;
};

namespace {

// The JPEG file format's colour space (full-range ITU-R BT.601) in 16-bit fixed point, with the
// coefficients a JPEG decoder uses.
constexpr std::int64_t kHalf = 1 << 15;

int luma_of(QRgb pixel) { return (19595 * qRed(pixel) + 38470 * qGreen(pixel) + 7471 * qBlue(pixel) + kHalf) >> 16; }
std::int64_t cb_of(QRgb pixel) { return -11059 * qRed(pixel) - 21709 * qGreen(pixel) + 32768 * qBlue(pixel); }
std::int64_t cr_of(QRgb pixel) { return 32768 * qRed(pixel) - 27439 * qGreen(pixel) - 5329 * qBlue(pixel); }

// What a pair of chroma values adds to the luma of each channel.
struct ColourDifference {
  int red;
  int green;
  int blue;
};

// Written as the vector code below computes it, each coefficient split so that its part below
// 65536 fits 16 bits: 91881 = 65536 + 26345, 116130 = 2 x 65536 - 14942, and -46802 = -65536 +
// 18734. The same values as the plain products, to the bit.
inline ColourDifference difference_of(int cb, int cr) {
  cb -= 128;
  cr -= 128;
  // Arithmetic shifts: rounded to the nearest, halves up, negative values included.
  return {cr + ((26345 * cr + int(kHalf)) >> 16), -cr + ((-22554 * cb + 18734 * cr + int(kHalf)) >> 16),
          2 * cb + ((-14942 * cb + int(kHalf)) >> 16)};
}

QRgb rgb_of(int luma, ColourDifference d) {
  return qRgb(std::clamp(luma + d.red, 0, 255), std::clamp(luma + d.green, 0, 255), std::clamp(luma + d.blue, 0, 255));
}

// The average of `sum` over `count` pixels' chroma, rounded, as a byte.
uchar chroma_of(std::int64_t sum, int count) {
  const std::int64_t divisor = std::int64_t(count) << 16;
  std::int64_t value = sum + divisor / 2;
  value = value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
  return static_cast<uchar>(std::clamp<std::int64_t>(128 + value, 0, 255));
}

int channel_distance(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

}  // namespace

YCbCrPicture::YCbCrPicture(std::shared_ptr<const Planes> planes, QSize size) : planes_(std::move(planes)), size_(size) {}

std::optional<YCbCrPicture> YCbCrPicture::from_rgb32(MallocBytes& pixels, QSize size) {
  const qsizetype width = size.width();
  const qsizetype height = size.height();
  if (!pixels || width <= 0 || height <= 0) return std::nullopt;
  const qsizetype chroma_width = (width + 1) / 2;
  const qsizetype chroma_height = (height + 1) / 2;
  uchar* const base = pixels.get();
  const auto pixel = [base, width](qsizetype x, qsizetype y) {
    QRgb value;
    std::memcpy(&value, base + (y * width + x) * 4, sizeof value);
    return value;
  };

  auto planes = std::make_shared<Planes>();
  planes->chroma_width = int(chroma_width);
  planes->chroma = std::make_unique_for_overwrite<uchar[]>(std::size_t(chroma_width * chroma_height * 2));
  for (qsizetype cy = 0; cy < chroma_height; ++cy) {
    uchar* chroma = planes->chroma.get() + cy * chroma_width * 2;
    for (qsizetype cx = 0; cx < chroma_width; ++cx) {
      std::int64_t cb = 0;
      std::int64_t cr = 0;
      int count = 0;
      for (qsizetype y = cy * 2; y < std::min(cy * 2 + 2, height); ++y) {
        for (qsizetype x = cx * 2; x < std::min(cx * 2 + 2, width); ++x) {
          cb += cb_of(pixel(x, y));
          cr += cr_of(pixel(x, y));
          ++count;
        }
      }
      chroma[cx * 2] = chroma_of(cb, count);
      chroma[cx * 2 + 1] = chroma_of(cr, count);
    }
  }
  // Every pixel as it would be drawn, before anything of the picture is overwritten.
  for (qsizetype y = 0; y < height; ++y) {
    const uchar* chroma = planes->chroma.get() + (y / 2) * chroma_width * 2;
    for (qsizetype x = 0; x < width; ++x) {
      const QRgb original = pixel(x, y);
      const QRgb drawn = rgb_of(luma_of(original), difference_of(chroma[(x / 2) * 2], chroma[(x / 2) * 2 + 1]));
      if (channel_distance(original, drawn) > kMostLevelsOff) return std::nullopt;
    }
  }
  // In place from the start: pixel i's byte is written after its four bytes, and every byte
  // before them, have been read.
  const qsizetype count = width * height;
  for (qsizetype i = 0; i < count; ++i) {
    QRgb value;
    std::memcpy(&value, base + i * 4, sizeof value);
    base[i] = static_cast<uchar>(luma_of(value));
  }
  if (void* smaller = std::realloc(base, std::size_t(count))) {
    (void)pixels.release();
    pixels.reset(static_cast<uchar*>(smaller));
  }
  planes->luma = std::move(pixels);
  return YCbCrPicture(std::move(planes), size);
}

namespace {

inline quint32 clamped(int value) { return quint32(std::min(std::max(value, 0), 255)); }

// Two pixels of luma `luma` sharing the chroma pair `chroma`.
inline void pair_to_rgb32(const uchar* luma, const uchar* chroma, quint32* out, int count) {
  const ColourDifference d = difference_of(chroma[0], chroma[1]);
  for (int k = 0; k < count; ++k) {
    const int y = luma[k];
    out[k] = 0xff000000u | clamped(y + d.red) << 16 | clamped(y + d.green) << 8 | clamped(y + d.blue);
  }
}

}  // namespace

#ifdef KIOSK_YCBCR_SSE2
namespace {

// 16 pixels from their luma and their 8 chroma pairs, as difference_of and clamped compute them.
inline void sixteen_to_rgb32(const uchar* luma, const uchar* chroma, uchar* out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i offset = _mm_set1_epi16(128);
  const __m128i half = _mm_set1_epi32(int(kHalf));
  const __m128i pairs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chroma));
  // Cb, Cr of four pairs each, as 16-bit values around 0.
  const __m128i low = _mm_sub_epi16(_mm_unpacklo_epi8(pairs, zero), offset);
  const __m128i high = _mm_sub_epi16(_mm_unpackhi_epi8(pairs, zero), offset);
  const auto differences = [&](__m128i cb_cr, __m128i& red, __m128i& green, __m128i& blue) {
    const __m128i cb = _mm_srai_epi32(_mm_slli_epi32(cb_cr, 16), 16);
    const __m128i cr = _mm_srai_epi32(cb_cr, 16);
    const auto rounded = [&](short for_cb, short for_cr) {
      return _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(cb_cr, _mm_set1_epi32(int(quint16(for_cb)) | int(for_cr) << 16)), half), 16);
    };
    red = _mm_add_epi32(cr, rounded(0, 26345));
    green = _mm_sub_epi32(rounded(-22554, 18734), cr);
    blue = _mm_add_epi32(_mm_add_epi32(cb, cb), rounded(-14942, 0));
  };
  __m128i red_low, green_low, blue_low, red_high, green_high, blue_high;
  differences(low, red_low, green_low, blue_low);
  differences(high, red_high, green_high, blue_high);
  // Eight pairs' differences, then each twice: once for each pixel of its pair.
  const __m128i red = _mm_packs_epi32(red_low, red_high);
  const __m128i green = _mm_packs_epi32(green_low, green_high);
  const __m128i blue = _mm_packs_epi32(blue_low, blue_high);
  const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(luma));
  const __m128i y_low = _mm_unpacklo_epi8(y, zero);
  const __m128i y_high = _mm_unpackhi_epi8(y, zero);
  const auto channel = [&](__m128i difference) {
    // Saturating to 0..255 is the clamp.
    return _mm_packus_epi16(_mm_add_epi16(y_low, _mm_unpacklo_epi16(difference, difference)),
                            _mm_add_epi16(y_high, _mm_unpackhi_epi16(difference, difference)));
  };
  const __m128i r = channel(red);
  const __m128i g = channel(green);
  const __m128i b = channel(blue);
  const __m128i opaque = _mm_set1_epi8(char(0xff));
  // In memory a 32-bit pixel is blue, green, red, alpha.
  const __m128i bg_low = _mm_unpacklo_epi8(b, g);
  const __m128i bg_high = _mm_unpackhi_epi8(b, g);
  const __m128i ra_low = _mm_unpacklo_epi8(r, opaque);
  const __m128i ra_high = _mm_unpackhi_epi8(r, opaque);
  auto* to = reinterpret_cast<__m128i*>(out);
  _mm_storeu_si128(to, _mm_unpacklo_epi16(bg_low, ra_low));
  _mm_storeu_si128(to + 1, _mm_unpackhi_epi16(bg_low, ra_low));
  _mm_storeu_si128(to + 2, _mm_unpacklo_epi16(bg_high, ra_high));
  _mm_storeu_si128(to + 3, _mm_unpackhi_epi16(bg_high, ra_high));
}

}  // namespace
#endif

void YCbCrPicture::to_rgb32(QPoint from, int width, int rows, uchar* out, qsizetype stride) const {
  const qsizetype picture_width = size_.width();
  for (int row = 0; row < rows; ++row) {
    const qsizetype y = from.y() + row;
    const uchar* luma = planes_->luma.get() + y * picture_width;
    const uchar* chroma = planes_->chroma.get() + (y / 2) * planes_->chroma_width * 2;
    auto* line = reinterpret_cast<quint32*>(out + row * stride);
    int x = from.x();
    const int end = from.x() + width;
    // The pair's chroma for pixels x and x + 1 (x even) is at chroma[x] and chroma[x + 1].
    if (x % 2 == 1) {
      pair_to_rgb32(luma + x, chroma + x - 1, line++, 1);
      ++x;
    }
#ifdef KIOSK_YCBCR_SSE2
    for (; x + 16 <= end; x += 16, line += 16) sixteen_to_rgb32(luma + x, chroma + x, reinterpret_cast<uchar*>(line));
#endif
    for (; x + 2 <= end; x += 2, line += 2) pair_to_rgb32(luma + x, chroma + x, line, 2);
    if (x < end) pair_to_rgb32(luma + x, chroma + x, line, 1);
  }
}

QImage YCbCrPicture::to_image() const {
  QImage image(size_, QImage::Format_RGB888);
  if (image.isNull()) return image;
  std::vector<QRgb> line(std::size_t(size_.width()));
  for (int y = 0; y < size_.height(); ++y) {
    to_rgb32(QPoint(0, y), size_.width(), 1, reinterpret_cast<uchar*>(line.data()), 0);
    uchar* out = image.scanLine(y);
    for (const QRgb pixel : line) {
      *out++ = static_cast<uchar>(qRed(pixel));
      *out++ = static_cast<uchar>(qGreen(pixel));
      *out++ = static_cast<uchar>(qBlue(pixel));
    }
  }
  return image;
}

}  // namespace kiosk
