#pragma once
// The ESC/POS byte stream of one receipt, as the separate writes that go to the printer in order:
// initialise, centre, double height, the text, normal size, "Scan Barcode:" and the raster image
// (only with a barcode), feed 5 lines, the two partial cuts. Pure function.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>
#include <vector>

namespace kiosk {

// True when `barcode_image` holds an image (a null QImage counts as none).
bool has_barcode(const std::optional<QImage>& barcode_image);

// One element per write. The text goes out as UTF-8 exactly as given (its LF bytes end the lines;
// no LF is added), and no character code table is selected. The raster header and data are one
// write, right after the label. Throws std::length_error for an image GS v 0 cannot describe.
std::vector<QByteArray> receipt_stream(const QString& receipt_text, const std::optional<QImage>& barcode_image);

}  // namespace kiosk
