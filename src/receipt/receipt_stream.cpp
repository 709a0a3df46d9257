#include "receipt/receipt_stream.h"

#include "receipt/escpos_raster.h"
#include "receipt/receipt_text_raster.h"

namespace kiosk {
namespace {

QByteArray bytes(const char* data, qsizetype size) { return QByteArray(data, size); }

}  // namespace

bool has_barcode(const std::optional<QImage>& barcode_image) {
  return barcode_image.has_value() && !barcode_image->isNull();
}

std::vector<QByteArray> receipt_stream(std::optional<std::int64_t> checkin_number, const QString& receipt_text,
                                       const std::optional<QImage>& barcode_image, const ReceiptFonts& fonts,
                                       int width_dots) {
  const bool barcode = has_barcode(barcode_image);
  std::vector<QByteArray> writes;
  writes.push_back(bytes("\x1B\x40", 2));      // ESC @: initialise
  writes.push_back(bytes("\x1B\x61\x01", 3));  // ESC a 1: centre (the barcode is narrower than the paper)
  for (const BitImage& line : receipt_text_rasters(checkin_number, receipt_text, barcode, fonts, width_dots)) {
    writes.push_back(raster_bit_image_command(line));
  }
  if (barcode) writes.push_back(raster_bit_image_command(dither_floyd_steinberg(*barcode_image)));
  writes.push_back(bytes("\x1B\x64\x05", 3));  // ESC d 5: print and feed 5 lines
  writes.push_back(bytes("\x1B\x69", 2));      // ESC i: partial cut, one point left
  writes.push_back(bytes("\x1B\x6D", 2));      // ESC m: partial cut, three points left
  return writes;
}

}  // namespace kiosk
