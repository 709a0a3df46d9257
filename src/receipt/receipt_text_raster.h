#pragma once
// The receipt's text drawn as the printer prints it: one-bit rasters in the kiosk's own fonts,
// so every script prints whatever code page the printer was left at. Pure functions of their
// arguments (and of the registered fonts).

#include "receipt/escpos_raster.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace kiosk {

class ReceiptFonts;

// Type sizes in printer dots (203 dpi): the text about 11 pt; the check-in number up to half as
// large again and bold, smaller for a long number on narrow paper so that its line stays one line
// (never smaller than the text); the "Scan Barcode:" label a little smaller than the text, as it
// was in character mode.
inline constexpr int kReceiptTextPixels = 32;
inline constexpr int kCheckinNumberPixels = 48;
inline constexpr int kScanLabelPixels = 24;
// The label that continues the text's last line when a barcode follows.
inline constexpr char kScanLabel[] = "Scan Barcode:";

// "Check-in Number: " and the number, as the on-screen receipt shows it ("None" for no number).
// `label` and `no_number` give the words in the customer's language.
QString checkin_number_line(std::optional<std::int64_t> checkin_number,
                            const QString& label = QStringLiteral("Check-in Number"),
                            const QString& no_number = QStringLiteral("None"));

// The rasters of a receipt's text, top to bottom, each `width_dots` wide, 1 = a dot:
// - with a check-in number, checkin_number_line() on one line in the largest bold type up to
//   kCheckinNumberPixels that fits the width, down to kReceiptTextPixels (then in regular type);
// - then one raster per line of `receipt_text` (LF ends a line), wrapped at word boundaries (or
//   anywhere in a word wider than the paper) to `width_dots` and centred;
// - with `scan_label`, kScanLabel continues the last line in smaller type.
// A line is drawn in the Latin font when that font has every character of it, otherwise in the
// CJK font. Needs a QGuiApplication. Throws std::invalid_argument for a width below 8 dots.
std::vector<BitImage> receipt_text_rasters(std::optional<std::int64_t> checkin_number, const QString& receipt_text,
                                           bool scan_label, const ReceiptFonts& fonts, int width_dots,
                                           const QString& number_label = QStringLiteral("Check-in Number"));

}  // namespace kiosk
