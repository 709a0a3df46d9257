// print_receipt end to end against a capturing printer on 127.0.0.1, and the on-screen receipt.
#include "checkin/checkin_processor.h"
#include "receipt/escpos_raster.h"

#include "support/capturing_printer.h"
#include "support/log_capture.h"
#include "support/receipt_font.h"


#include <gtest/gtest.h>

#include <stdexcept>

namespace kiosk {
namespace {

using testing::CapturingPrinter;

// Every byte expectation below is put together from kStart, the text, kNormalSize, an optional
// label and raster, then kEnd. fromHex skips the spaces, so kStart is 8 bytes and kEnd is 7.
const QByteArray kStart = QByteArray::fromHex("1B40 1B6101 1D2101");  // initialise, centre, double height
const QByteArray kNormalSize = QByteArray::fromHex("1D2100");
const QByteArray kEnd = QByteArray::fromHex("1B6405 1B69 1B6D");      // feed 5 lines, the two cuts
const QString kFallbackKey = QStringLiteral("Printer connection failed. Falling back to virtual printer.");
const QString kReceipt = QStringLiteral(
    "Customer checked in:\nAna Peña (12345)\nDate of Birth: 03/07/1961\nRX Information:\n"
    "{'Ready for Pickup': 3, 'Billing': 0, 'Dispensing': 1, 'Filed Rx': 0}\nNo. of New RX: None\n"
    "Reason: kiosk checkin");

// Big enough that the system's socket buffers cannot take it all before the printer reacts.
QString huge_receipt() {
  // 79 letters and a newline make 80 bytes, so 100000 lines are 8,000,000 bytes. The closing line
  // lets a test see from the end of the on-screen text that nothing was cut off.
  const QString line = QString(79, QLatin1Char('x')) + QLatin1Char('\n');
  return line.repeated(100000) + QStringLiteral("Reason: kiosk checkin");
}

// Fixture whose processor reports to the customer through callbacks that append to one list, so a
// test can check both what was shown and that the error came before the receipt window.
class ReceiptPrinter : public ::testing::Test {
 protected:
  // The encoded text decides the image's width, and the raster test needs a width that is not a
  // multiple of 8. It asserts this, so a change here may stop that test.
  QImage barcode() const { return processor_.generate_code128_barcode(QStringLiteral("12345+'^'")); }
  // The fixture's translator wraps a key in T(...), so a message shown without being translated
  // does not match this.
  QString fallback_error() const { return QStringLiteral("error: T(") + kFallbackKey + QLatin1Char(')'); }

  // Empty on purpose: the tests run on the processor's defaults, among them the 5000 ms connect
  // and write limits that the timeout tests expect in the log.
  const CheckInProcessor::Config config_ = CheckInProcessor::Config::object();
  // Declared before processor_ so that it is destroyed after it; the callbacks held there append
  // to this list through the captured this.
  QStringList events_;  // what the customer saw, in order
  CheckInProcessor processor_{
      config_, [](const QString& key) { return QStringLiteral("T(") + key + QLatin1Char(')'); },
      [this](const QString& message) { events_ << QStringLiteral("error: ") + message; },
      [this](const QString& message) { events_ << QStringLiteral("success: ") + message; },
      [this](const QString& content, const std::optional<QImage>&) { events_ << QStringLiteral("window: ") + content; },
      QStringLiteral("1"), testing::receipt_font_path()};
  testing::LogCapture log_;
};

TEST_F(ReceiptPrinter, NewCustomerReceiptArrivesByteForByte) {
  // Two-byte characters, three-byte characters and no text at all. An empty text still sends the
  // start, size and end commands, 19 bytes less the text's share of none.
  const QString texts[] = {
      kReceipt,
      QStringLiteral("顾客已签到:\n王 小明 (NEW)\n出生日期: 01/02/1990\nReason: kiosk checkin"),
      QString(),
  };
  for (const QString& text : texts) {
    SCOPED_TRACE(text.toStdString());
    CapturingPrinter printer;
    processor_.print_receipt(42, text, std::nullopt, printer.ip(), printer.port());
    // The capturing printer records on its own side of the connection, so the test waits for the
    // record before at(0) reads it.
    ASSERT_TRUE(printer.wait_for_connections(1));
    // Equality of the whole stream also shows that the check-in number 42 is not added to the
    // paper. Hex with spaces keeps a mismatch in control bytes readable.
    EXPECT_EQ(printer.connections().at(0).bytes.toHex(' '), (kStart + text.toUtf8() + kNormalSize + kEnd).toHex(' '));
    EXPECT_TRUE(events_.isEmpty()) << events_.join(" | ").toStdString();
  }
  EXPECT_TRUE(log_.contains(QStringLiteral("INFO - Receipt sent to printer successfully.")));
}

TEST_F(ReceiptPrinter, PatientReceiptCarriesTheLabelAndTheRasterOfTheBarcode) {
  const QImage image = barcode();
  CapturingPrinter printer;
  processor_.print_receipt(42, kReceipt, image, printer.ip(), printer.port());
  ASSERT_TRUE(printer.wait_for_connections(1));
  const QByteArray stream = printer.connections().at(0).bytes;
  EXPECT_TRUE(events_.isEmpty()) << events_.join(" | ").toStdString();
  EXPECT_TRUE(log_.contains(QStringLiteral("INFO - Attempting to print receipt - Printer IP: 127.0.0.1, Port: ") +
                            QString::number(printer.port())));

  // The text in double height; the label in normal size continues its last line.
  const QByteArray head = kStart + kReceipt.toUtf8() + kNormalSize + QByteArrayLiteral("Scan Barcode:\n");
  // Fatal, because head.size() is used below as the offset of the raster and means nothing if the
  // stream starts differently.
  ASSERT_TRUE(stream.startsWith(head));
  EXPECT_EQ(CapturingPrinter::receipt_text(stream), kReceipt);
  EXPECT_TRUE(CapturingPrinter::has_barcode(stream));

  // GS v 0: width in bytes and height in dots, little-endian, then exactly that much data.
  const QByteArray raster = stream.mid(head.size());
  // Rounded up to whole bytes: a width of 203 dots gives 210 / 8 = 26 bytes, which is 208 bits,
  // the last 5 of them padding.
  const int bytes_per_row = (image.width() + 7) / 8;
  ASSERT_GE(raster.size(), 8);
  EXPECT_EQ(raster.left(4).toHex(' '), QByteArray::fromHex("1D763000").toHex(' '));
  // The cast to uchar matters where char is signed: a byte of 0x80 or more would turn negative and
  // spoil the sum. Low byte first, so 2C 01 reads as 44 + 256 = 300.
  EXPECT_EQ(static_cast<uchar>(raster[4]) | static_cast<uchar>(raster[5]) << 8, bytes_per_row);
  EXPECT_EQ(static_cast<uchar>(raster[6]) | static_cast<uchar>(raster[7]) << 8, image.height());
  // Header, rows and end commands leave no room for a stray byte. Fatal, since the loops below
  // index the raster by this size.
  ASSERT_EQ(raster.size(), 8 + bytes_per_row * image.height() + kEnd.size());
  EXPECT_TRUE(raster.endsWith(kEnd));

  // Read back, the raster is the dithered image; this picture is pure black and white, so that is
  // its white (light bar and text) pixels, and the bits past the right edge are 0.
  const BitImage dithered = dither_floyd_steinberg(image);
  // With a width that fills its last byte, the padding check in the loop would never run and the
  // test would pass without it.
  ASSERT_NE(image.width() % 8, 0) << "pick data whose image has a partial last byte";
  int set_bits = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < bytes_per_row * 8; ++x) {
      // Rows follow the 8 header bytes without gaps, and the leftmost dot is the highest bit: x =
      // 10 is in byte 1 of its row under the mask 0x80 >> 2 = 0x20.
      const uchar byte = static_cast<uchar>(raster[8 + y * bytes_per_row + x / 8]);
      const bool bit = (byte & (0x80 >> (x % 8))) != 0;
      // These columns exist in the raster but not in the image, so they must be left before the
      // pixel look-ups below.
      if (x >= image.width()) {
        ASSERT_FALSE(bit) << "padding bit at " << x << "," << y;
        continue;
      }
      ASSERT_EQ(bit, dithered.at(x, y)) << x << "," << y;
      // Compared with the source picture as well as with the dithered one, so a mistake inside the
      // dithering cannot hide by being on both sides of the comparison.
      ASSERT_EQ(bit, qGray(image.pixel(x, y)) == 255) << x << "," << y;
      set_bits += bit;
    }
  }
  // An all-black picture would satisfy the comparisons above; at least one white dot shows that a
  // real barcode was read back.
  EXPECT_GT(set_bits, 0);
}

TEST_F(ReceiptPrinter, PortGivenAsTextOfDigitsIsUsed) {
  CapturingPrinter printer;
  processor_.print_receipt(42, kReceipt, std::nullopt, printer.ip(), QString::number(printer.port()));
  ASSERT_TRUE(printer.wait_for_connections(1));
  EXPECT_EQ(CapturingPrinter::receipt_text(printer.connections().at(0).bytes), kReceipt);
  EXPECT_TRUE(events_.isEmpty());
}

TEST_F(ReceiptPrinter, WithoutAPrinterTheReceiptGoesOnScreenAndNothingIsSent) {
  // A listening printer whose real address or port goes into the cases, so a receipt sent by
  // mistake would be recorded and caught by the last check.
  CapturingPrinter printer;
  struct Case {
    const char* label;
    QString ip;
    QVariant port;
    // nullptr stands for the real port, known only at run time. It differs from "", which expects
    // a port logged as nothing.
    const char* port_logged;
  };
  const Case cases[] = {
      {"virtual", QStringLiteral("virtual"), printer.port(), nullptr},
      {"port 0", printer.ip(), 0, "0"},
      {"port text 0", printer.ip(), QStringLiteral("0"), "0"},
      {"port empty text", printer.ip(), QString(), ""},
      {"port missing", printer.ip(), QVariant(), "None"},
      {"ip empty", QString(), printer.port(), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    events_.clear();
    log_.clear();
    processor_.print_receipt(42, kReceipt, std::nullopt, c.ip, c.port);
    // The window is the one event expected: going without a printer is not a failure, so no error
    // box comes first.
    EXPECT_EQ(events_, QStringList{QStringLiteral("window: ") + kReceipt + QStringLiteral("\n\nCheck-in Number: 42")});
    const QString port_logged = c.port_logged ? QString::fromUtf8(c.port_logged) : QString::number(printer.port());
    EXPECT_TRUE(log_.contains(QStringLiteral("INFO - Attempting to print receipt - Printer IP: ") + c.ip +
                              QStringLiteral(", Port: ") + port_logged))
        << log_.lines().join("\n").toStdString();
    EXPECT_TRUE(log_.contains(QStringLiteral("INFO - Receipt displayed in virtual printer window.")));
  }
  EXPECT_TRUE(printer.connections().empty());
}

TEST_F(ReceiptPrinter, RefusedConnectionShowsTheErrorBoxThenTheOnScreenReceipt) {
  CapturingPrinter printer(CapturingPrinter::Behaviour::Refuse);
  // No number together with a barcode covers both variable parts of the on-screen ending: None for
  // the number and the placeholder line for the picture.
  processor_.print_receipt(std::nullopt, kReceipt, barcode(), printer.ip(), printer.port());
  // Fatal, because the two entries are indexed next.
  ASSERT_EQ(events_.size(), 2) << events_.join(" | ").toStdString();
  EXPECT_EQ(events_[0], fallback_error());
  EXPECT_EQ(events_[1], QStringLiteral("window: ") + kReceipt +
                            QStringLiteral("\n\nCheck-in Number: None\n[Barcode Image would be printed here]"));
  EXPECT_TRUE(events_[1].endsWith(QStringLiteral("[Barcode Image would be printed here]")));
  EXPECT_TRUE(log_.contains(QStringLiteral("ERROR - Failed to print receipt: Connection refused")))
      << log_.lines().join("\n").toStdString();
  EXPECT_FALSE(log_.contains(QStringLiteral("INFO - Receipt sent to printer successfully.")));
}

TEST_F(ReceiptPrinter, PrinterThatNeverAnswersRunsIntoTheConnectLimitAndFallsBack) {
#ifndef Q_OS_LINUX
  GTEST_SKIP() << "an unanswered connection attempt is made with Linux's backlog behaviour";
#endif
  CapturingPrinter printer(CapturingPrinter::Behaviour::NeverAnswer);
  processor_.print_receipt(7, kReceipt, std::nullopt, printer.ip(), printer.port());
  ASSERT_EQ(events_.size(), 2) << events_.join(" | ").toStdString();
  EXPECT_EQ(events_[0], fallback_error());
  EXPECT_TRUE(log_.contains(QStringLiteral("ERROR - Failed to print receipt: Connecting timed out after 5000 ms")))
      << log_.lines().join("\n").toStdString();
}

TEST_F(ReceiptPrinter, PrinterThatClosesPartWayFallsBackAfterPrintingTheStart) {
  const QString text = huge_receipt();
  // 1000 bytes is a small part of the 8,000,000, so the printer hangs up while most of the receipt
  // is still unsent.
  CapturingPrinter printer(CapturingPrinter::Behaviour::CloseAfter, 1000);
  processor_.print_receipt(7, text, std::nullopt, printer.ip(), printer.port());
  ASSERT_EQ(events_.size(), 2) << events_.join(" | ").left(300).toStdString();
  EXPECT_EQ(events_[0], fallback_error());
  EXPECT_TRUE(events_[1].endsWith(QStringLiteral("Reason: kiosk checkin\n\nCheck-in Number: 7")));
  // Just the prefix and the count are checked, because the reason after it depends on how the
  // system reports the hang-up to the sender.
  EXPECT_EQ(log_.with_prefix(QStringLiteral("ERROR - Failed to print receipt: ")).size(), 1);
  // What the printer got before it hung up is the start of the receipt, unchanged.
  ASSERT_TRUE(printer.wait_for_connections(1));
  // The first 1000 bytes are the 8 of kStart and 992 of text, which is 12 full lines and 32
  // letters of the next.
  EXPECT_EQ(printer.connections().at(0).bytes, (kStart + text.toUtf8()).left(1000));
}

TEST_F(ReceiptPrinter, PrinterThatStopsReadingRunsIntoTheWriteLimitAndFallsBack) {
  const QString text = huge_receipt();
  // The connection stays open here, so no error ends the sending; once the buffers are full, the
  // write limit has to.
  CapturingPrinter printer(CapturingPrinter::Behaviour::StopReadingAfter, 1000);
  processor_.print_receipt(7, text, std::nullopt, printer.ip(), printer.port());
  ASSERT_EQ(events_.size(), 2) << events_.join(" | ").left(300).toStdString();
  EXPECT_EQ(events_[0], fallback_error());
  EXPECT_TRUE(log_.contains(QStringLiteral("ERROR - Failed to print receipt: Write timed out after 5000 ms")))
      << log_.lines().join("\n").left(2000).toStdString();
}

TEST_F(ReceiptPrinter, PortThatIsNotAWholeNumberReachesTheCaller) {
  CapturingPrinter printer;
  // Conversions that would quietly succeed must not be used: 9100.5 is not cut to 9100, and true
  // is not taken as port 1.
  for (const QVariant& port : {QVariant(QStringLiteral("abc")), QVariant(9100.5), QVariant(true)}) {
    SCOPED_TRACE(port.toString().toStdString());
    // A bad port is thrown to the caller instead of falling back to the screen, and the checks
    // after the loop show that nothing was displayed or sent before the throw.
    EXPECT_THROW(processor_.print_receipt(42, kReceipt, barcode(), printer.ip(), port), std::invalid_argument);
  }
  EXPECT_TRUE(events_.isEmpty()) << events_.join(" | ").toStdString();
  EXPECT_TRUE(printer.connections().empty());
}

TEST_F(ReceiptPrinter, OnScreenReceiptCarriesTheNumberOnItsOwnLine) {
  struct Case {
    const char* label;
    std::optional<std::int64_t> number;
    QString text;
    bool with_barcode;
    QString want;
  };
  // The blank line before the number is there even for an empty text, and markup reaches the
  // window callback unescaped.
  const Case cases[] = {
      {"number", 42, QStringLiteral("a\nb"), false, QStringLiteral("a\nb\n\nCheck-in Number: 42")},
      {"no number", std::nullopt, QStringLiteral("a\nb"), false, QStringLiteral("a\nb\n\nCheck-in Number: None")},
      {"barcode", 2, QStringLiteral("a"), true,
       QStringLiteral("a\n\nCheck-in Number: 2\n[Barcode Image would be printed here]")},
      {"empty text", std::nullopt, QString(), false, QStringLiteral("\n\nCheck-in Number: None")},
      {"markup stays text", 3, QStringLiteral("<b>x</b> & y"), false,
       QStringLiteral("<b>x</b> & y\n\nCheck-in Number: 3")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    events_.clear();
    // Called directly, so no address or port plays a part. The fixture's window callback ignores
    // the image, so the barcode shows up here only as its placeholder line.
    processor_.use_virtual_printer(c.number, c.text, c.with_barcode ? std::optional<QImage>(barcode()) : std::nullopt);
    EXPECT_EQ(events_, QStringList{QStringLiteral("window: ") + c.want});
  }
}

}  // namespace
}  // namespace kiosk
