// Printing a receipt through the screen's flow, end to end against a capturing printer on
// 127.0.0.1, and the on-screen receipt.
#include "screen/checkin_flow.h"

#include "checkin/receipt_printer.h"
#include "receipt/code128_barcode.h"
#include "receipt/escpos_raster.h"
#include "receipt/receipt.h"
#include "receipt/receipt_fonts.h"
#include "receipt/receipt_stream.h"

#include "support/capturing_printer.h"
#include "support/kiosk_under_test.h"
#include "support/log_capture.h"
#include "support/printed_receipt.h"
#include "support/receipt_font.h"
#include "support/seen_by_customer.h"


#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace kiosk {
namespace {

using testing::CapturingPrinter;

const QByteArray kEnd = QByteArray::fromHex("1B6405 1B69 1B6D");      // feed 5 lines, the two cuts
const QString kFallbackKey = QStringLiteral(
    "The receipt printer is not working right now. Press OK to see your receipt on the screen, and show it at the pharmacy "
    "counter.");
const QString kNoPaperKey = QStringLiteral(
    "The receipt printer is out of paper. Press OK to see your receipt on the screen, and show it at the pharmacy counter.");
const QString kReceipt = QStringLiteral(
    "Customer checked in:\nAna Peña (12345)\nDate of Birth: 03/07/1961\nRX Information:\n"
    "{'Ready for Pickup': 3, 'Billing': 0, 'Dispensing': 1, 'Filed Rx': 0}\nNo. of New RX: None\n"
    "Reason: kiosk checkin");

// Big enough that the system's socket buffers cannot take it all before the printer reacts.
QString huge_receipt() {
  const QString line = QString(79, QLatin1Char('x')) + QLatin1Char('\n');
  return line.repeated(2000) + QStringLiteral("Reason: kiosk checkin");
}

const QString kBarcodeData = QStringLiteral("12345+'^'");

class ReceiptPrinter : public ::testing::Test {
 protected:
  ReceiptPrinter() { testing::translate_as_t(screen_->translations, QStringLiteral("en")); }

  // The printer's image of the barcode data, dark bars on white.
  QImage barcode() const { return render_code128(kBarcodeData, testing::build_receipt_fonts().latin_family()); }
  QString fallback_error(const QString& key = kFallbackKey) const {
    return QStringLiteral("error: T(") + key + QLatin1Char(')');
  }

  // Prints the receipt of `text` (with the barcode data when asked) through the screen's flow
  // to `ip` and `port` with `config`'s printer settings; what the customer saw goes to events_.
  void print_receipt(std::optional<std::int64_t> number, const QString& text, bool with_barcode, const QString& ip,
                     const QVariant& port, const nlohmann::ordered_json& config = nlohmann::ordered_json::object()) {
    CheckInKiosk& kiosk = screen_.kiosk();
    kiosk.printer_target = read_printer_target(config, ip, port);
    kiosk.printer_target.limits = printer_limits_;
    testing::SeenByCustomer customer;
    testing::FlowWatchdog watchdog;
    CheckinFlow(kiosk).print_receipt(receipt_of(number, text, with_barcode));
    events_ << customer.in_order;
  }
  // The on-screen receipt alone.
  void show_virtual_receipt(std::optional<std::int64_t> number, const QString& text, bool with_barcode) {
    testing::SeenByCustomer customer;
    testing::FlowWatchdog watchdog;
    screen_->show_virtual_receipt(receipt_of(number, text, with_barcode));
    events_ << customer.in_order;
  }
  static Receipt receipt_of(std::optional<std::int64_t> number, const QString& text, bool with_barcode) {
    return Receipt{text.split(QLatin1Char('\n')), number,
                   with_barcode ? std::optional<QString>(kBarcodeData) : std::nullopt};
  }

  testing::LogCapture log_;
  testing::KioskUnderTest screen_;
  QStringList events_;  // what the customer saw, in order
  PrinterLimits printer_limits_;
};

// The text goes out as raster images only: no character bytes, so the printer's code page has no
// say in how Chinese or accented letters print.
TEST_F(ReceiptPrinter, NewCustomerReceiptIsTheRasterOfItsText) {
  const QString texts[] = {
      kReceipt,
      QStringLiteral("顾客已签到:\n王 小明 (NEW)\n出生日期: 01/02/1990\nReason: kiosk checkin"),
      QString(),
  };
  for (const QString& text : texts) {
    SCOPED_TRACE(text.toStdString());
    CapturingPrinter printer;
    print_receipt(42, text, false, printer.ip(), printer.port());
    ASSERT_TRUE(printer.wait_for_connections(1));
    const QByteArray job = printer.connections().at(0).bytes;
    EXPECT_TRUE(testing::prints_receipt(job, 42, text, false));
    EXPECT_FALSE(job.contains(QByteArrayLiteral("Reason")));
    EXPECT_FALSE(job.contains(QByteArray::fromHex("1D21")));  // no character size: no characters
    EXPECT_TRUE(events_.isEmpty()) << events_.join(" | ").toStdString();
  }
  EXPECT_TRUE(log_.contains(QStringLiteral("INFO - Receipt sent to printer successfully.")));
}

TEST_F(ReceiptPrinter, PatientReceiptCarriesTheLabelAndTheRasterOfTheBarcode) {
  const QImage image = barcode();
  CapturingPrinter printer;
  print_receipt(42, kReceipt, true, printer.ip(), printer.port());
  ASSERT_TRUE(printer.wait_for_connections(1));
  const QByteArray stream = printer.connections().at(0).bytes;
  EXPECT_TRUE(events_.isEmpty()) << events_.join(" | ").toStdString();
  EXPECT_TRUE(log_.contains(QStringLiteral("INFO - Attempting to print receipt - Printer IP: 127.0.0.1, Port: ") +
                            QString::number(printer.port())));
  // The number, the text, and the label continuing its last line, then the barcode.
  EXPECT_TRUE(testing::prints_receipt(stream, 42, kReceipt, true));

  // GS v 0: width in bytes and height in dots, little-endian, then exactly that much data, right
  // before the feed and the cuts.
  const int bytes_per_row = (image.width() + 7) / 8;
  const qsizetype raster_size = 8 + static_cast<qsizetype>(bytes_per_row) * image.height();
  ASSERT_GE(stream.size(), raster_size + kEnd.size());
  const QByteArray raster = stream.mid(stream.size() - kEnd.size() - raster_size);
  EXPECT_EQ(raster.left(4).toHex(' '), QByteArray::fromHex("1D763000").toHex(' '));
  EXPECT_EQ(static_cast<uchar>(raster[4]) | static_cast<uchar>(raster[5]) << 8, bytes_per_row);
  EXPECT_EQ(static_cast<uchar>(raster[6]) | static_cast<uchar>(raster[7]) << 8, image.height());
  EXPECT_TRUE(raster.endsWith(kEnd));

  // Read back, the raster is the dithered image; this picture is pure black and white, so that is
  // its dark (bar and text) pixels, and the bits past the right edge are 0.
  const BitImage dithered = dither_floyd_steinberg(image);
  ASSERT_NE(image.width() % 8, 0) << "pick data whose image has a partial last byte";
  int set_bits = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < bytes_per_row * 8; ++x) {
      const uchar byte = static_cast<uchar>(raster[8 + y * bytes_per_row + x / 8]);
      const bool bit = (byte & (0x80 >> (x % 8))) != 0;
      if (x >= image.width()) {
        ASSERT_FALSE(bit) << "padding bit at " << x << "," << y;
        continue;
      }
      ASSERT_EQ(bit, dithered.at(x, y)) << x << "," << y;
      ASSERT_EQ(bit, qGray(image.pixel(x, y)) == 0) << x << "," << y;
      set_bits += bit;
    }
  }
  EXPECT_GT(set_bits, 0);
}

// Each state of the printer, through the flow: what the printer got, what the customer saw
// and what the log says. A printer that cannot print gets nothing after the status requests and
// the customer gets the error box and the on-screen receipt.
TEST_F(ReceiptPrinter, AsksThePrinterBeforeAndAfterTheJob) {
  using Behaviour = CapturingPrinter::Behaviour;
  using State = CapturingPrinter::State;
  constexpr int kShort = 250;  // for rows that wait out a status answer
  const std::vector<int> kBoth = {1, 2, 4, 1, 2, 4};
  const std::vector<int> kBefore = {1, 2, 4};
  struct Case {
    const char* label;
    Behaviour behaviour;
    qint64 byte_limit;
    State state;
    bool status_check;
    int status_ms;
    std::optional<std::vector<int>> requests;  // nullopt: not checked (the printer reset part-way)
    bool job_sent;                             // the whole job arrived
    const char* failure;                       // what the error line says after its prefix; none: sent
  };
  const Case cases[] = {
      {"ready", Behaviour::Capture, 0, State::Ready, true, 5000, kBoth, true, nullptr},
      {"paper near end", Behaviour::Capture, 0, State::PaperNearEnd, true, 5000, kBoth, true, nullptr},
      {"paper end", Behaviour::Capture, 0, State::PaperEnd, true, 5000, kBefore, false,
       "Printer reports paper end before the job"},
      {"cover open", Behaviour::Capture, 0, State::CoverOpen, true, 5000, kBefore, false,
       "Printer reports cover open before the job"},
      {"offline", Behaviour::Capture, 0, State::Offline, true, 5000, kBefore, false,
       "Printer reports offline before the job"},
      {"error", Behaviour::Capture, 0, State::Error, true, 5000, kBefore, false, "Printer reports error before the job"},
      {"never reads", Behaviour::StopReadingAfter, 0, State::Ready, true, kShort, std::vector<int>{}, false,
       "No answer to the status request DLE EOT 1 within 250 ms before the job"},
      {"reads some and resets", Behaviour::CloseAfter, 10, State::Ready, true, 5000, std::nullopt, false, ""},
      {"answers no status", Behaviour::Capture, 0, State::Silent, true, kShort, std::vector<int>{1}, false,
       "No answer to the status request DLE EOT 1 within 250 ms before the job"},
      {"answers what no status byte can be", Behaviour::Capture, 0, State::Garbled, true, 5000, std::vector<int>{1},
       false, "Unexpected answer 0x41 to the status request DLE EOT 1 before the job"},
      {"cover opened while the job came in", Behaviour::Capture, 0, State::CoverOpensDuringJob, true, 5000, kBoth,
       true, "Printer reports cover open after the job"},
      {"answers no status, check off", Behaviour::Capture, 0, State::Silent, false, kShort, std::vector<int>{}, true,
       nullptr},
      {"ready, check off", Behaviour::Capture, 0, State::Ready, false, kShort, std::vector<int>{}, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    events_.clear();
    log_.clear();
    const nlohmann::ordered_json config = {{"printer", {{"status_check", c.status_check}}}};
    printer_limits_.status_ms = c.status_ms;
    printer_limits_.slowest_bytes_per_s = 0;  // the limit as set: no reading time for the job on top
    {
      CapturingPrinter printer(c.behaviour, c.byte_limit, c.state);
      print_receipt(42, kReceipt, false, printer.ip(), printer.port(), config);
      if (c.behaviour == Behaviour::Capture) {
        ASSERT_TRUE(printer.wait_for_connections(1));
      }
      ASSERT_FALSE(printer.connections().empty());
      const CapturingPrinter::Connection got = printer.connections().at(0);
      if (c.requests) {
        EXPECT_EQ(got.status_requests, *c.requests);
      }
      if (c.job_sent) {
        EXPECT_TRUE(testing::prints_receipt(got.bytes, 42, kReceipt, false));
      } else if (c.behaviour == Behaviour::Capture) {
        EXPECT_TRUE(got.bytes.isEmpty()) << got.bytes.toHex(' ').toStdString();
      }
    }
    const QString lines = log_.lines().join(QLatin1Char('\n'));
    const bool sent = c.failure == nullptr;
    EXPECT_EQ(log_.contains(QStringLiteral("INFO - Receipt sent to printer successfully.")), sent)
        << lines.toStdString();
    EXPECT_EQ(log_.contains(QStringLiteral("WARNING - Printer reports paper near end: the paper roll needs replacing soon.")),
              c.state == State::PaperNearEnd)
        << lines.toStdString();
    if (sent) {
      EXPECT_TRUE(events_.isEmpty()) << events_.join(" | ").toStdString();
      EXPECT_TRUE(log_.with_prefix(QStringLiteral("ERROR - ")).isEmpty()) << lines.toStdString();
      continue;
    }
    const QStringList failures = log_.with_prefix(QStringLiteral("ERROR - Failed to print receipt: "));
    ASSERT_EQ(failures.size(), 1) << lines.toStdString();
    EXPECT_TRUE(failures[0].endsWith(QString::fromUtf8(c.failure))) << failures[0].toStdString();
    // Out of paper is told as such; every other fault as a printer that is not working.
    EXPECT_EQ(events_, (QStringList{fallback_error(c.state == State::PaperEnd ? kNoPaperKey : kFallbackKey),
                                    QStringLiteral("window: ") + kReceipt +
                                                          QStringLiteral("\n\nCheck-in Number: 42")}));
  }
}

TEST_F(ReceiptPrinter, PortGivenAsTextOfDigitsIsUsed) {
  CapturingPrinter printer;
  print_receipt(42, kReceipt, false, printer.ip(), QString::number(printer.port()));
  ASSERT_TRUE(printer.wait_for_connections(1));
  EXPECT_TRUE(testing::prints_receipt(printer.connections().at(0).bytes, 42, kReceipt, false));
  EXPECT_TRUE(events_.isEmpty());
}

TEST_F(ReceiptPrinter, WithoutAPrinterTheReceiptGoesOnScreenAndNothingIsSent) {
  CapturingPrinter printer;
  struct Case {
    const char* label;
    QString ip;
    QVariant port;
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
    print_receipt(42, kReceipt, false, c.ip, c.port);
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
  print_receipt(std::nullopt, kReceipt, true, printer.ip(), printer.port());
  ASSERT_EQ(events_.size(), 2) << events_.join(" | ").toStdString();
  EXPECT_EQ(events_[0], fallback_error());
  EXPECT_EQ(events_[1], QStringLiteral("window: ") + kReceipt + QStringLiteral("\n\nCheck-in Number: None") +
                            testing::kBarcodeShown);
  EXPECT_TRUE(events_[1].endsWith(testing::kBarcodeShown));
  EXPECT_TRUE(log_.contains(QStringLiteral("ERROR - Failed to print receipt: Connection refused")))
      << log_.lines().join("\n").toStdString();
  EXPECT_FALSE(log_.contains(QStringLiteral("INFO - Receipt sent to printer successfully.")));
}

TEST_F(ReceiptPrinter, PrinterThatNeverAnswersRunsIntoTheConnectLimitAndFallsBack) {
#ifndef Q_OS_LINUX
  GTEST_SKIP() << "an unanswered connection attempt is made with Linux's backlog behaviour";
#endif
  CapturingPrinter printer(CapturingPrinter::Behaviour::NeverAnswer);
  printer_limits_.connect_ms = 200;
  print_receipt(7, kReceipt, false, printer.ip(), printer.port());
  ASSERT_EQ(events_.size(), 2) << events_.join(" | ").toStdString();
  EXPECT_EQ(events_[0], fallback_error());
  EXPECT_TRUE(log_.contains(QStringLiteral("ERROR - Failed to print receipt: Connecting timed out after 200 ms")))
      << log_.lines().join("\n").toStdString();
}

TEST_F(ReceiptPrinter, PrinterThatClosesPartWayFallsBackAfterPrintingTheStart) {
  const QString text = huge_receipt();
  CapturingPrinter printer(CapturingPrinter::Behaviour::CloseAfter, 1000);
  print_receipt(7, text, false, printer.ip(), printer.port());
  ASSERT_EQ(events_.size(), 2) << events_.join(" | ").left(300).toStdString();
  EXPECT_EQ(events_[0], fallback_error());
  EXPECT_TRUE(events_[1].endsWith(QStringLiteral("Reason: kiosk checkin\n\nCheck-in Number: 7")));
  EXPECT_EQ(log_.with_prefix(QStringLiteral("ERROR - Failed to print receipt: ")).size(), 1);
  // What the printer got before it hung up, beside the status requests, is the start of the
  // receipt, unchanged.
  ASSERT_TRUE(printer.wait_for_connections(1));
  const CapturingPrinter::Connection got = printer.connections().at(0);
  EXPECT_EQ(got.status_requests, (std::vector<int>{1, 2, 4}));
  QByteArray whole;
  for (const QByteArray& write : receipt_stream(receipt_of(7, text, false), testing::build_receipt_fonts(), 576)) {
    whole += write;
  }
  EXPECT_EQ(got.bytes, whole.left(1000 - 9));
}

TEST_F(ReceiptPrinter, PrinterThatStopsReadingRunsIntoTheWriteLimitAndFallsBack) {
  const QString text = huge_receipt();
  CapturingPrinter printer(CapturingPrinter::Behaviour::StopReadingAfter, 1000);
  printer_limits_.write_ms = 200;
  printer_limits_.slowest_bytes_per_s = 0;  // the limit as set: no reading time for the write on top
  print_receipt(7, text, false, printer.ip(), printer.port());
  ASSERT_EQ(events_.size(), 2) << events_.join(" | ").left(300).toStdString();
  EXPECT_EQ(events_[0], fallback_error());
  EXPECT_TRUE(log_.contains(QStringLiteral("ERROR - Failed to print receipt: Write timed out after 200 ms")))
      << log_.lines().join("\n").left(2000).toStdString();
}

// Ports outside 1..65535 never reach the network: one 65536 above the listening printer's port
// would land on it if the port were cut to 16 bits. 0 is the on-screen receipt without an error.
TEST_F(ReceiptPrinter, PortsOutsideTheRangeAreANetworkFailure) {
  CapturingPrinter printer;
  struct Case {
    long long port;
    bool out_of_range;
  };
  const Case cases[] = {{1, false}, {65535, false}, {65536, true}, {70000, true}, {printer.port() + 65536LL, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    events_.clear();
    log_.clear();
    print_receipt(7, kReceipt, false, printer.ip(), QVariant(c.port));
    ASSERT_EQ(events_.size(), 2) << events_.join(" | ").toStdString();
    EXPECT_EQ(events_[0], fallback_error());
    const QStringList failures = log_.with_prefix(QStringLiteral("ERROR - Failed to print receipt: "));
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures[0].contains(QStringLiteral("out of range (1 to 65535)")), c.out_of_range)
        << failures[0].toStdString();
  }
  events_.clear();
  print_receipt(7, kReceipt, false, printer.ip(), QVariant(0));
  EXPECT_EQ(events_, QStringList{QStringLiteral("window: ") + kReceipt + QStringLiteral("\n\nCheck-in Number: 7")});
  EXPECT_TRUE(printer.connections().empty());
}

// A host name is never looked up (that call would block without a limit): it is a network
// failure, even one that would resolve to the listening printer.
TEST_F(ReceiptPrinter, HostNamesAreRefusedWithoutALookUp) {
  CapturingPrinter printer;
  for (const QString& name : {QStringLiteral("localhost"), QStringLiteral("receipts.store.example")}) {
    SCOPED_TRACE(name.toStdString());
    events_.clear();
    log_.clear();
    print_receipt(7, kReceipt, false, name, printer.port());
    ASSERT_EQ(events_.size(), 2) << events_.join(" | ").toStdString();
    EXPECT_EQ(events_[0], fallback_error());
    EXPECT_TRUE(log_.contains(QStringLiteral("ERROR - Failed to print receipt: Printer address '") + name +
                              QStringLiteral("' is not an IPv4 address (host names are not looked up)")))
        << log_.lines().join("\n").toStdString();
  }
  EXPECT_TRUE(printer.connections().empty());
}

// A settings fault, not a printer failure: no fall-back to the on-screen receipt, but the
// unexpected failure of the check-in, with its kind and step in the log.
TEST_F(ReceiptPrinter, PortThatIsNotAWholeNumberIsAnUnexpectedFailure) {
  CapturingPrinter printer;
  for (const QVariant& port : {QVariant(QStringLiteral("abc")), QVariant(9100.5), QVariant(true)}) {
    SCOPED_TRACE(port.toString().toStdString());
    events_.clear();
    log_.clear();
    print_receipt(42, kReceipt, true, printer.ip(), port);
    EXPECT_EQ(events_, QStringList{"error: T(An unexpected error occurred. Please try again.)"});
    EXPECT_TRUE(log_.contains(QStringLiteral("ERROR - Failure trace: std::invalid_argument raised in process_checkin "
                                             "while printing the receipt (print_receipt) to ") +
                              printer.ip() + QLatin1Char(':') + port.toString()))
        << log_.lines().join("\n").toStdString();
  }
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
  const Case cases[] = {
      {"number", 42, QStringLiteral("a\nb"), false, QStringLiteral("a\nb\n\nCheck-in Number: 42")},
      {"no number", std::nullopt, QStringLiteral("a\nb"), false, QStringLiteral("a\nb\n\nCheck-in Number: None")},
      {"barcode", 2, QStringLiteral("a"), true, QStringLiteral("a\n\nCheck-in Number: 2") + testing::kBarcodeShown},
      {"empty text", std::nullopt, QString(), false, QStringLiteral("\n\nCheck-in Number: None")},
      {"markup stays text", 3, QStringLiteral("<b>x</b> & y"), false,
       QStringLiteral("<b>x</b> & y\n\nCheck-in Number: 3")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    events_.clear();
    show_virtual_receipt(c.number, c.text, c.with_barcode);
    EXPECT_EQ(events_, QStringList{QStringLiteral("window: ") + c.want});
  }
}

}  // namespace
}  // namespace kiosk
