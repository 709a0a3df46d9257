/*
 * Turns the raster images in an ESC/POS print job back into pixels and compares them with images
 * freshly rendered from the expected text. Both sides are brought to the same form, one entry per
 * dot and widths in whole bytes, so they can be compared directly. The barcode is recognised by
 * its width alone; its pixels are not compared.
 */
#include "support/printed_receipt.h"

#include "receipt/receipt_fonts.h"
#include "receipt/receipt_text_raster.h"
#include "support/receipt_font.h"

#include <algorithm>
#include <memory>

namespace kiosk::testing {
namespace {

// fromHex() skips the spaces, which only separate the commands for the reader.
const QByteArray kStart = QByteArray::fromHex("1B40 1B6101");
const QByteArray kEnd = QByteArray::fromHex("1B6405 1B69 1B6D");
const QByteArray kRasterHeader = QByteArray::fromHex("1D763000");

int le16(const QByteArray& bytes, qsizetype at) {
  // Low byte first: 48 00 in hex gives 72. The casts keep bytes of 80 hex and above from turning
  // negative where char is signed. The caller makes sure both bytes exist.
  return static_cast<uchar>(bytes[at]) | static_cast<uchar>(bytes[at + 1]) << 8;
}

// The image at `at` (a GS v 0 header) and the offset after it, or nullopt when cut short.
std::optional<std::pair<BitImage, qsizetype>> image_at(const QByteArray& job, qsizetype at) {
  // The header takes 8 bytes: four for the command, two for the row length in bytes, two for the
  // height in rows. A row length of 72 means 576 dots.
  if (job.size() - at < 8 || job.mid(at, 4) != kRasterHeader) return std::nullopt;
  const int bytes_per_row = le16(job, at + 4);
  BitImage image;
  image.width = bytes_per_row * 8;
  image.height = le16(job, at + 6);
  const qsizetype data = at + 8;
  // Checked before any pixel is read, so the loops below stay inside the job.
  if (job.size() - data < static_cast<qsizetype>(bytes_per_row) * image.height) return std::nullopt;
  image.bits.assign(static_cast<std::size_t>(image.width) * image.height, 0);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      // The highest bit is the leftmost dot: x = 10 lies in byte 1 of the row, at bit 7 - 2 = 5.
      const uchar byte = static_cast<uchar>(job[data + y * bytes_per_row + x / 8]);
      image.bits[static_cast<std::size_t>(y) * image.width + x] = (byte >> (7 - x % 8)) & 1;
    }
  }
  return std::make_pair(image, data + static_cast<qsizetype>(bytes_per_row) * image.height);
}

// As packed: widths rounded up to whole bytes, the padding bits 0.
BitImage packed(const BitImage& image) {
  BitImage result;
  // A 570 dot image becomes (570 + 7) / 8 * 8 = 576 wide, and the 6 added dots on the right stay
  // 0.
  result.width = (image.width + 7) / 8 * 8;
  result.height = image.height;
  result.bits.assign(static_cast<std::size_t>(result.width) * result.height, 0);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      result.bits[static_cast<std::size_t>(y) * result.width + x] = image.at(x, y) ? 1 : 0;
    }
  }
  return result;
}

}  // namespace

const ReceiptFonts& build_receipt_fonts() {
  // Built on the first call and then shared, so the fonts are loaded once and the returned
  // reference stays valid while tests run.
  static const std::unique_ptr<ReceiptFonts> fonts = std::make_unique<ReceiptFonts>(receipt_font_path());
  return *fonts;
}

std::vector<BitImage> printed_images(const QByteArray& job) {
  std::vector<BitImage> images;
  qsizetype at = job.indexOf(kRasterHeader);
  while (at >= 0) {
    const auto image = image_at(job, at);
    if (!image) break;
    images.push_back(image->first);
    // The search resumes behind the image's data, so pixels that happen to look like a header are
    // not taken for one. A header found further on, or none, ends the list.
    at = job.indexOf(kRasterHeader, image->second);
    if (at != image->second) break;  // only images that follow each other directly
  }
  return images;
}

std::vector<BitImage> text_images(std::optional<std::int64_t> number, const QString& text, bool with_label,
                                  const QString& number_label) {
  std::vector<BitImage> images;
  for (const BitImage& image :
       receipt_text_rasters(number, text, with_label, build_receipt_fonts(), kPaperDots, number_label)) {
    // Images read from a job have whole-byte widths, so the rendered ones need the same padding to
    // compare equal.
    images.push_back(packed(image));
  }
  return images;
}

::testing::AssertionResult prints_receipt(const QByteArray& job, std::optional<std::int64_t> number,
                                          const QString& text, bool with_barcode,
                                          const QString& number_label) {
  if (!job.startsWith(kStart)) return ::testing::AssertionFailure() << "the job does not start with ESC @, ESC a 1";
  if (!job.endsWith(kEnd)) return ::testing::AssertionFailure() << "the job does not end with the feed and the cuts";
  const std::vector<BitImage> printed = printed_images(job);
  const std::vector<BitImage> expected = text_images(number, text, with_barcode, number_label);
  // The label belongs to the text images, so a barcode adds just one: 3 text images make 4 in the
  // job.
  const std::size_t want = expected.size() + (with_barcode ? 1 : 0);
  if (printed.size() != want) {
    return ::testing::AssertionFailure() << printed.size() << " images printed, " << want << " expected";
  }
  // The count check above guarantees that `printed` has an entry for each index used here.
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (!(printed[i] == expected[i])) return ::testing::AssertionFailure() << "text image " << i << " differs";
  }
  // Also catches a last image of the wrong kind when the count is right, such as one of full paper
  // width where the barcode belongs.
  if (with_barcode != prints_barcode(job)) return ::testing::AssertionFailure() << "barcode presence differs";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult prints_lines(const QByteArray& job, const QStringList& lines) {
  const std::vector<BitImage> printed = printed_images(job);
  const std::vector<BitImage> expected = text_images(std::nullopt, lines.join(QLatin1Char('\n')), false);
  // Looks for the expected images as one unbroken run, so the lines must be neighbours and in this
  // order, but may start anywhere among the job's images.
  const auto found = std::search(printed.begin(), printed.end(), expected.begin(), expected.end());
  if (found == printed.end()) {
    return ::testing::AssertionFailure() << "the lines '" << lines.join(" | ").toStdString() << "' are not printed";
  }
  return ::testing::AssertionSuccess();
}

bool prints_barcode(const QByteArray& job) {
  const std::vector<BitImage> printed = printed_images(job);
  // An image of 568 dots counts as a barcode, one of 576 does not; a job without images gives
  // false.
  return !printed.empty() && printed.back().width < kPaperDots;
}

}  // namespace kiosk::testing
