#include "receipt/receipt_stream.h"

#include "receipt/code128_barcode.h"
#include "receipt/escpos_raster.h"
#include "receipt/receipt_fonts.h"
#include "receipt/receipt_text_raster.h"

namespace kiosk {
namespace {

QByteArray bytes(const char* data, qsizetype size) { return QByteArray(data, size); }

}  // namespace

std::vector<QByteArray> receipt_stream(const Receipt& receipt, const ReceiptFonts& fonts, int width_dots) {
  const bool barcode = receipt.barcode_data.has_value();
  std::vector<QByteArray> writes;
  writes.push_back(bytes("\x1B\x40", 2));      // ESC @: initialise
  writes.push_back(bytes("\x1B\x61\x01", 3));  // ESC a 1: centre (the barcode is narrower than the paper)
  for (const BitImage& line : receipt_text_rasters(receipt.checkin_number, receipt.text(), barcode, fonts, width_dots,
                                                           receipt.number_label)) {
    writes.push_back(raster_bit_image_command(line));
  }
  if (barcode) {
    writes.push_back(
        raster_bit_image_command(dither_floyd_steinberg(render_code128(*receipt.barcode_data, fonts.latin_family()))));
  }
  writes.push_back(bytes("\x1B\x64\x05", 3));  // ESC d 5: print and feed 5 lines
  writes.push_back(bytes("\x1B\x69", 2));      // ESC i: partial cut, one point left
  writes.push_back(bytes("\x1B\x6D", 2));      // ESC m: partial cut, three points left
  return writes;
}

}  // namespace kiosk
