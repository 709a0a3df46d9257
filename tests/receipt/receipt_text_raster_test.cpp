// The receipt's text as the printer gets it: raster lines in the kiosk's fonts, for Latin,
// accented and Chinese receipts, at both paper widths; read back from the ESC/POS stream, the
// barcode still scans.
#include "receipt/code128_barcode.h"
#include "receipt/receipt_fonts.h"
#include "receipt/receipt.h"
#include "receipt/receipt_stream.h"
#include "receipt/receipt_text_raster.h"

#include "support/code128_reader.h"
#include "support/printed_receipt.h"
#include "support/receipt_font.h"
#include "support/zbarimg_scan.h"

#include <QFile>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>

namespace kiosk {
namespace {

const QString kClaims = QStringLiteral("{'Ready for Pickup': 1, 'Billing': 2, 'Dispensing': 1, 'Filed Rx': 1}");

QString receipt_for(const QString& checked_in, const QString& name_line, const QString& dob_label,
                    const QString& dob = QStringLiteral("03/07/1985")) {
  return QStringList{checked_in + QLatin1Char(':'), name_line, dob_label + QStringLiteral(": ") + dob,
                     QStringLiteral("RX Information:"), kClaims, QStringLiteral("No. of New RX: 2"),
                     QStringLiteral("Reason: kiosk checkin")}
      .join(QLatin1Char('\n'));
}

struct Ink {
  int dots = 0;
  int left = 0, right = -1, top = 0, bottom = -1;  // the bounding box of the dots
};

Ink ink_of(const BitImage& image) {
  Ink ink;
  ink.left = image.width;
  ink.top = image.height;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (!image.at(x, y)) continue;
      ++ink.dots;
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y);
      ink.bottom = std::max(ink.bottom, y);
    }
  }
  return ink;
}

// The printed images stacked as the paper shows them (dots black), each centred as ESC a 1 does.
QImage paper_of(const std::vector<BitImage>& images, int width) {
  int height = 0;
  for (const BitImage& image : images) height += image.height;
  QImage paper(width, height, QImage::Format_Grayscale8);
  paper.fill(Qt::white);
  int top = 0;
  for (const BitImage& image : images) {
    const int left = (width - image.width) / 2;
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        if (image.at(x, y)) paper.setPixel(left + x, top + y, 0);
      }
    }
    top += image.height;
  }
  return paper;
}

class ReceiptTextRaster : public ::testing::Test {
 protected:
  std::vector<BitImage> rasters(const QString& text, int width, std::optional<std::int64_t> number = 42,
                                bool label = true) const {
    return receipt_text_rasters(number, text, label, fonts_, width);
  }

  const ReceiptFonts& fonts_ = testing::build_receipt_fonts();
};

// Every line is there, in order: one raster each, after the number, each with ink and none cut
// off at the paper's edges, at 80 mm and at 58 mm.
TEST_F(ReceiptTextRaster, EveryLineOfEveryScriptIsDrawnWithinThePaper) {
  struct Case {
    const char* customer;
    QString text;
  };
  const Case cases[] = {
      {"Maria Garcia", receipt_for("Customer checked in", "Maria Garcia (1001)", "Date of Birth")},
      {"明 李", receipt_for(QStringLiteral("顾客已签到"), QStringLiteral("明 李 (1004)"), QStringLiteral("出生日期"),
                           QStringLiteral("01/02/1990"))},
      {"明 李, traditional", receipt_for(QStringLiteral("顧客已報到"), QStringLiteral("明 李 (1004)"),
                                         QStringLiteral("出生日期"), QStringLiteral("01/02/1990"))},
      {"Lucía Martínez", receipt_for("Llegada registrada", QStringLiteral("Lucía Martínez (1003)"), "Fecha de nacimiento")},
  };
  for (const int width : {576, 384}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.customer) + " at " + std::to_string(width));
      const std::vector<BitImage> images = rasters(c.text, width);
      ASSERT_EQ(images.size(), 1u + 7u);
      for (std::size_t i = 0; i < images.size(); ++i) {
        SCOPED_TRACE(i);
        const Ink ink = ink_of(images[i]);
        EXPECT_EQ(images[i].width, width);
        EXPECT_GT(ink.dots, 40);
        EXPECT_GT(ink.left, 0);  // a glyph cut at an edge would leave ink there
        EXPECT_LT(ink.right, width - 1);
        EXPECT_GT(ink.top, 0);
        EXPECT_LT(ink.bottom, images[i].height - 1);
      }
      // The claims summary is wider than the paper: it wraps onto more lines rather than running off.
      EXPECT_GT(images[5].height, images[4].height);
    }
  }
}

// Characters the Latin font lacks are drawn from the CJK font, not as empty boxes (which would
// all look alike), and the accents are there.
TEST_F(ReceiptTextRaster, ChineseAndAccentedLettersHaveTheirOwnGlyphs) {
  ASSERT_FALSE(fonts_.cjk_family().isEmpty()) << "no CJK font: install fonts-wqy-microhei";
  const auto line = [&](const QString& text) { return rasters(text, 576, std::nullopt, false).at(0); };
  EXPECT_FALSE(line(QStringLiteral("明")) == line(QStringLiteral("李")));
  EXPECT_FALSE(line(QStringLiteral("顾客已签到")) == line(QStringLiteral("顧客已報到")));
  EXPECT_FALSE(line(QStringLiteral("Lucía Martínez")) == line(QStringLiteral("Lucia Martinez")));
  EXPECT_FALSE(line(QStringLiteral("Peña")) == line(QStringLiteral("Pena")));
  // A Latin line stays in the Latin font; Chinese on it draws the whole line in the CJK font.
  const Ink latin = ink_of(line(QStringLiteral("Maria Garcia (1001)")));
  const Ink chinese = ink_of(line(QStringLiteral("明 李 (1004)")));
  EXPECT_GT(latin.dots, 0);
  EXPECT_GT(chinese.dots, latin.dots / 4);
}

// A CJK font file that is given (the resources' own) is the one the Chinese lines are drawn in;
// one that cannot be loaded is an error, not a silent fallback.
TEST_F(ReceiptTextRaster, AGivenCjkFontFileIsUsed) {
  const QString file = QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
  if (!QFile::exists(file)) GTEST_SKIP() << "fonts-wqy-microhei not installed";
  const ReceiptFonts given(testing::receipt_font_path(), file);
  EXPECT_TRUE(given.cjk_family().startsWith(QStringLiteral("WenQuanYi Micro Hei"))) << given.cjk_family().toStdString();
  EXPECT_THROW(ReceiptFonts(testing::receipt_font_path(), QStringLiteral("/nonexistent/cjk.ttf")), FontLoadError);
}

// The number comes first, in larger type than the text, as "Check-in Number: 42"; without a
// number there is no such line. The label continues the last line only with a barcode.
TEST_F(ReceiptTextRaster, NumberOnTopAndLabelOnTheLastLine) {
  const QString text = receipt_for("Customer checked in", "Maria Garcia (1001)", "Date of Birth");
  const std::vector<BitImage> with = rasters(text, 576, 42, true);
  const std::vector<BitImage> without = rasters(text, 576, std::nullopt, false);
  ASSERT_EQ(with.size(), without.size() + 1);
  EXPECT_EQ(checkin_number_line(42), QStringLiteral("Check-in Number: 42"));
  EXPECT_EQ(checkin_number_line(std::nullopt), QStringLiteral("Check-in Number: None"));
  const Ink number = ink_of(with[0]);
  const Ink name = ink_of(with[2]);
  EXPECT_GT(number.bottom - number.top, name.bottom - name.top);
  for (std::size_t i = 0; i + 1 < without.size(); ++i) EXPECT_TRUE(with[i + 1] == without[i]) << i;
  EXPECT_FALSE(with.back() == without.back());  // "Reason: kiosk checkin" + "Scan Barcode:"
  EXPECT_GT(ink_of(with.back()).right - ink_of(with.back()).left,
            ink_of(without.back()).right - ink_of(without.back()).left);
  EXPECT_THROW(rasters(text, 7), std::invalid_argument);
}

// Whether the ink of `image` is one line of type: between its top and bottom no row is blank (a
// wrapped line leaves blank rows between its lines; the stems of "Check-in" span a line's height).
bool one_line(const BitImage& image) {
  const Ink ink = ink_of(image);
  for (int y = ink.top; y <= ink.bottom; ++y) {
    bool any = false;
    for (int x = 0; x < image.width && !any; ++x) any = image.at(x, y) != 0;
    if (!any) return false;
  }
  return true;
}

// A number of any length stays on one line within the paper, in type no smaller than the text's:
// the same line drawn as receipt text is the floor. Short numbers keep their large type.
TEST_F(ReceiptTextRaster, CheckinNumberStaysOnOneLineWithinThePaper) {
  for (const int width : {576, 384}) {
    for (const std::int64_t number : {7, 42, 999, 123456}) {
      SCOPED_TRACE(std::to_string(number) + " at " + std::to_string(width));
      const BitImage line = rasters(QStringLiteral("Reason: kiosk checkin"), width, number, false).at(0);
      const BitImage as_text = rasters(checkin_number_line(number), width, std::nullopt, false).at(0);
      const Ink ink = ink_of(line);
      EXPECT_EQ(line.width, width);
      EXPECT_TRUE(one_line(line));
      EXPECT_GT(ink.left, 0);
      EXPECT_LT(ink.right, width - 1);
      EXPECT_GE(ink.bottom - ink.top, ink_of(as_text).bottom - ink_of(as_text).top);
      if (number < 100 && width == 576) {
        EXPECT_GT(ink.bottom - ink.top, ink_of(as_text).bottom - ink_of(as_text).top);
      }
    }
  }
}

// The whole stream for 明 李, read back image by image as the printer would: the text images, then
// a barcode that a scanner decodes from the printed raster. With KIOSK_RECEIPT_PICTURE set, the
// printed paper is saved there (docs/receipt-sch.png is made so).
TEST_F(ReceiptTextRaster, PrintedRasterReadsBackAndItsBarcodeScans) {
  const QString text = receipt_for(QStringLiteral("顾客已签到"), QStringLiteral("明 李 (1004)"), QStringLiteral("出生日期"),
                                   QStringLiteral("01/02/1990"));
  const Receipt receipt{text.split(QLatin1Char('\n')), 42, receipt_barcode_data(QStringLiteral("1004"))};
  QByteArray job;
  for (const QByteArray& write : receipt_stream(receipt, fonts_, testing::kPaperDots)) job += write;
  ASSERT_TRUE(testing::prints_receipt(job, 42, text, true));
  EXPECT_FALSE(job.contains(QStringLiteral("明").toUtf8()));

  const std::vector<BitImage> images = testing::printed_images(job);
  const QImage paper = paper_of(images, testing::kPaperDots);
  if (const QString picture = qEnvironmentVariable("KIOSK_RECEIPT_PICTURE"); !picture.isEmpty()) {
    EXPECT_TRUE(paper.save(picture)) << picture.toStdString();
  }

  // The printed barcode as a scanner meets it: the tests' own reader everywhere, and zbarimg
  // too where it is installed (Windows has none).
  const QImage printed_barcode = paper_of({images.back()}, images.back().width + 40);
  EXPECT_EQ(testing::find_code128(printed_barcode), QStringLiteral("1004+'^'"));
  if (const auto scanned = testing::zbarimg_scan(printed_barcode)) {
    EXPECT_EQ(*scanned, QStringLiteral("1004+'^'"));
  }
}

}  // namespace
}  // namespace kiosk
