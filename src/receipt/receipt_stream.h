#pragma once
// The printer's renderer of a receipt: its ESC/POS byte stream, as the separate writes that go
// to the printer in order: initialise, centre, the text as raster images (the check-in number,
// each line, the "Scan Barcode:" label), the barcode's raster image (only with barcode data),
// feed 5 lines, the two partial cuts. Pure function of its arguments.

#include "receipt/receipt.h"

#include <QByteArray>

#include <vector>

namespace kiosk {

class ReceiptFonts;

// One element per write; each raster image (GS v 0) is one write. The text is drawn by
// receipt_text_rasters() at `width_dots`, with the label when there is barcode data, so no
// character code table is needed; the barcode is drawn by render_code128() in the Latin font.
// Throws BarcodeError for data Code 128 cannot carry, std::length_error for an image GS v 0
// cannot describe and std::invalid_argument for a width below 8 dots.
std::vector<QByteArray> receipt_stream(const Receipt& receipt, const ReceiptFonts& fonts, int width_dots);

}  // namespace kiosk
