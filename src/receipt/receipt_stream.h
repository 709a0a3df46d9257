#pragma once
// The ESC/POS byte stream of one receipt, as the separate writes that go to the printer in order:
// initialise, centre, the text as raster images (the check-in number, each line, the "Scan
// Barcode:" label), the barcode's raster image (only with a barcode), feed 5 lines, the two
// partial cuts. Pure function of its arguments.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace kiosk {

class ReceiptFonts;

// True when `barcode_image` holds an image (a null QImage counts as none).
bool has_barcode(const std::optional<QImage>& barcode_image);

// One element per write; each raster image (GS v 0) is one write. The text is drawn by
// receipt_text_rasters() at `width_dots`, with the label when there is a barcode, so no
// character code table is needed. Throws std::length_error for an image GS v 0 cannot describe
// and std::invalid_argument for a width below 8 dots.
std::vector<QByteArray> receipt_stream(std::optional<std::int64_t> checkin_number, const QString& receipt_text,
                                       const std::optional<QImage>& barcode_image, const ReceiptFonts& fonts,
                                       int width_dots);

}  // namespace kiosk
