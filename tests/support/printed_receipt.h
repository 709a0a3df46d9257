#pragma once
// Reading a receipt back from the print job a CapturingPrinter recorded. The text is printed as
// raster images, so a test compares the images with those the kiosk's own renderer draws for
// the text it expects, in the build's fonts (bin/fonts, and the CJK font as the kiosk finds it)
// at the default paper width. The test's CMake target must depend on kiosk_resources.

#include "receipt/escpos_raster.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace kiosk {
class ReceiptFonts;
}

namespace kiosk::testing {

inline constexpr int kPaperDots = 576;

// The build's receipt fonts, registered on first use for the rest of the test program.
const ReceiptFonts& build_receipt_fonts();

// Every raster image (GS v 0) of `job`, in order; an image cut short ends the list.
std::vector<BitImage> printed_images(const QByteArray& job);

// The text images the kiosk prints: the check-in number when given, then each line of `text`,
// the last one with the "Scan Barcode:" label when `with_label`.
std::vector<BitImage> text_images(std::optional<std::int64_t> number, const QString& text, bool with_label,
                                  const QString& number_label = QStringLiteral("Check-in Number"));

// `job` is one whole receipt: initialise and centre, the text images of `number` and `text`,
// with a barcode the label and one more image (narrower than the paper), the feed and the cuts.
// `number_label` is the words in front of the number, in the receipt's language.
::testing::AssertionResult prints_receipt(const QByteArray& job, std::optional<std::int64_t> number,
                                          const QString& text, bool with_barcode,
                                          const QString& number_label = QStringLiteral("Check-in Number"));

// `job` prints these lines one after the other, somewhere (as plain lines, without the label).
::testing::AssertionResult prints_lines(const QByteArray& job, const QStringList& lines);

// The last image of `job` is narrower than the paper: the barcode, not a text line.
bool prints_barcode(const QByteArray& job);

}  // namespace kiosk::testing
