#include "receipt/receipt_stream.h"

#include "receipt/escpos_raster.h"

namespace kiosk {
namespace {

QByteArray bytes(const char* data, qsizetype size) { return QByteArray(data, size); }

}  // namespace

bool has_barcode(const std::optional<QImage>& barcode_image) {
  return barcode_image.has_value() && !barcode_image->isNull();
}

std::vector<QByteArray> receipt_stream(const QString& receipt_text, const std::optional<QImage>& barcode_image) {
  std::vector<QByteArray> writes;
  writes.push_back(bytes("\x1B\x40", 2));          // ESC @: initialise
  writes.push_back(bytes("\x1B\x61\x01", 3));      // ESC a 1: centre
  writes.push_back(bytes("\x1D\x21\x01", 3));      // GS ! 0x01: double height, normal width
  writes.push_back(receipt_text.toUtf8());
  writes.push_back(bytes("\x1D\x21\x00", 3));      // GS ! 0x00: normal size
  if (has_barcode(barcode_image)) {
    // Without a final LF in the text, the label continues the last text line.
    writes.push_back(QByteArrayLiteral("Scan Barcode:\n"));
    writes.push_back(raster_bit_image_command(dither_floyd_steinberg(*barcode_image)));
  }
  writes.push_back(bytes("\x1B\x64\x05", 3));      // ESC d 5: print and feed 5 lines
  writes.push_back(bytes("\x1B\x69", 2));          // ESC i: partial cut, one point left
  writes.push_back(bytes("\x1B\x6D", 2));          // ESC m: partial cut, three points left
  return writes;
}

}  // namespace kiosk
