// A slow printer is not a broken one: a printer reads its network data only as fast as it prints
// and answers a status request only once it has read everything before it. Jobs go through the
// kiosk's own sending (a thread of its own, the status asked before and after) to the printer
// model reading at a set speed, above the slowest supported one but far too slow for the bare
// status limit.
#include "receipt/receipt_sending.h"
#include "support/capturing_printer.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kiosk {
namespace {

using testing::CapturingPrinter;

// A receipt-like job: initialise, one raster image of `rows` rows of 576 dots (72 bytes a row)
// whose data holds DLE EOT bytes, as a barcode's may, then feed and cut.
std::vector<QByteArray> raster_job(int rows) {
  QByteArray image("\x1D\x76\x30\x00\x48\x00", 6);
  image += static_cast<char>(rows & 0xFF);
  image += static_cast<char>(rows >> 8);
  for (int row = 0; row < rows; ++row) image += QByteArray("\x10\x04\x01", 3) + QByteArray(69, '\x55');
  return {QByteArray("\x1B\x40", 2), image, QByteArray("\x1B\x64\x05\x1B\x69\x1B\x6D", 7)};
}

qint64 size_of(const std::vector<QByteArray>& job) {
  qint64 size = 0;
  for (const QByteArray& bytes : job) size += bytes.size();
  return size;
}

PrintOptions short_limits() {
  PrintOptions options;
  options.limits.status_ms = 500;  // the printer model answers a request it has read at once
  return options;
}

// 500 rows: 36 KB, a long receipt with a barcode; read at 32 KB/s it takes 1.1 s, more than
// twice the status limit, and well within what the slowest supported speed allows for (the
// second of two kiosks waits for the first one's job as well as its own).
constexpr int kRows = 500;
constexpr qint64 kPrinterBytesPerSecond = 32'000;

TEST(SlowPrinter, AJobStillBeingReadIsNotReportedAsFailed) {
  const std::vector<QByteArray> job = raster_job(kRows);
  ASSERT_GT(size_of(job) * 1000 / kPrinterBytesPerSecond, 2 * short_limits().limits.status_ms);
  const auto printer = CapturingPrinter::slow(kPrinterBytesPerSecond);

  ReceiptSending sending(printer->ip(), printer->port(), job, short_limits());
  const PrintOutcome outcome = sending.wait();

  EXPECT_FALSE(outcome.failure.has_value()) << outcome.failure.value_or(QString()).toStdString();
  ASSERT_TRUE(printer->wait_for_connections(1));
  const CapturingPrinter::Connection printed = printer->connections().at(0);
  EXPECT_EQ(printed.bytes, job[0] + job[1] + job[2]);
  EXPECT_EQ(printed.status_requests, (std::vector<int>{1, 2, 4, 1, 2, 4}));  // before the job and after it
}

// Two kiosks share one slow printer, which serves one connection at a time: the second waits
// for the first job to be read before its own status is answered. Both receipts print, and
// neither kiosk reports a failure (the customer would get the error box and the on-screen
// receipt beside the paper one).
TEST(SlowPrinter, TwoKiosksOnOneSlowPrinterBothPrintAndNeitherFails) {
  const std::vector<QByteArray> job = raster_job(kRows);
  const auto printer = CapturingPrinter::slow(kPrinterBytesPerSecond);

  ReceiptSending first(printer->ip(), printer->port(), job, short_limits());
  ReceiptSending second(printer->ip(), printer->port(), job, short_limits());
  const PrintOutcome first_outcome = first.wait();
  const PrintOutcome second_outcome = second.wait();

  EXPECT_FALSE(first_outcome.failure.has_value()) << first_outcome.failure.value_or(QString()).toStdString();
  EXPECT_FALSE(second_outcome.failure.has_value()) << second_outcome.failure.value_or(QString()).toStdString();
  ASSERT_TRUE(printer->wait_for_connections(2));
  for (const CapturingPrinter::Connection& printed : printer->connections()) {
    EXPECT_EQ(printed.bytes, job[0] + job[1] + job[2]);
    EXPECT_EQ(printed.status_requests.size(), 6u);
  }
}

}  // namespace
}  // namespace kiosk
