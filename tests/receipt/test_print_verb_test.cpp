// kiosk-config test-print, run as the real program against a capturing printer on 127.0.0.1.
#include "support/capturing_printer.h"
#include "support/printed_receipt.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <cstring>

namespace kiosk {
namespace {

using testing::CapturingPrinter;

struct ToolRun {
  int exit_code = -1;
  QString out;
  QString err;
};

ToolRun run_kiosk_config(const QStringList& args) {
  QProcess process;
  process.setProgram(QStringLiteral(KIOSK_CONFIG_PROGRAM));
  process.setArguments(QStringList{QStringLiteral("test-print")} + args);
  process.start();
  ToolRun run;
  // A window opened by mistake would never close on its own: the limit turns that into a failure.
  if (!process.waitForFinished(30000)) {
    process.kill();
    process.waitForFinished();
    ADD_FAILURE() << "kiosk-config test-print did not finish";
    return run;
  }
  run.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  // Lines as the tool means them: a Windows console program ends each with CR LF.
  run.out = QString::fromUtf8(process.readAllStandardOutput()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  run.err = QString::fromUtf8(process.readAllStandardError()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return run;
}

TEST(TestPrintVerb, SendsASampleReceiptAndReportsSuccess) {
  CapturingPrinter printer;
  const QString port = QString::number(printer.port());
  const ToolRun plain = run_kiosk_config({"--ip", printer.ip(), "--port", port});
  EXPECT_EQ(plain.exit_code, 0) << plain.err.toStdString();
  EXPECT_TRUE(plain.out.startsWith(QStringLiteral("Printer status: ready\nTest receipt sent to 127.0.0.1:") + port))
      << plain.out.toStdString();

  const ToolRun with_barcode = run_kiosk_config({"--ip", printer.ip(), "--port", port, "--patient", "12345"});
  EXPECT_EQ(with_barcode.exit_code, 0) << with_barcode.err.toStdString();

  ASSERT_TRUE(printer.wait_for_connections(2));
  const auto connections = printer.connections();
  // The sample's first lines as raster text, with no check-in number; the barcode only when asked.
  EXPECT_TRUE(testing::prints_lines(connections[0].bytes, {"Printer test", "Printer: 127.0.0.1:" + port}));
  const std::vector<BitImage> images = testing::printed_images(connections[0].bytes);
  ASSERT_FALSE(images.empty());
  EXPECT_TRUE(images.front() == testing::text_images(std::nullopt, "Printer test", false).front());
  EXPECT_FALSE(testing::prints_barcode(connections[0].bytes));
  EXPECT_TRUE(testing::prints_barcode(connections[1].bytes));
  EXPECT_TRUE(connections[1].bytes.endsWith(QByteArray::fromHex("1B6405 1B69 1B6D")));
}

// The status in words comes first; a printer that cannot print gets no job. A printer that
// cannot answer prints with --no-status-check, and then no status is claimed.
TEST(TestPrintVerb, SaysThePrintersStatusBeforePrinting) {
  using State = CapturingPrinter::State;
  struct Case {
    State state;
    QStringList extra;
    int exit_code;
    const char* out;  // the start of standard output
    const char* err;  // contained in standard error
  };
  const Case cases[] = {
      {State::PaperNearEnd, {}, 0, "Printer status: paper near end\nTest receipt sent", ""},
      {State::PaperEnd, {}, 1, "Printer status: paper end\n", "Test print failed: Printer reports paper end before the job"},
      {State::CoverOpen, {}, 1, "Printer status: cover open\n", "Test print failed: Printer reports cover open"},
      {State::Silent, {}, 1, "", "Test print failed: No answer to the status request DLE EOT 1"},
      {State::Silent, {"--no-status-check"}, 0, "Test receipt sent", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    CapturingPrinter printer(c.state);
    const ToolRun run =
        run_kiosk_config(QStringList{"--ip", printer.ip(), "--port", QString::number(printer.port())} + c.extra);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err.toStdString();
    EXPECT_EQ(run.out.left(static_cast<qsizetype>(std::strlen(c.out))), QString::fromUtf8(c.out));
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.err))) << run.err.toStdString();
    ASSERT_TRUE(printer.wait_for_connections(1));
    EXPECT_EQ(printer.connections().at(0).bytes.isEmpty(), c.exit_code != 0);
  }
}

TEST(TestPrintVerb, ReportsTheFailureTextAndExitsWithOne) {
  CapturingPrinter printer(CapturingPrinter::Behaviour::Refuse);
  const ToolRun run = run_kiosk_config({"--ip", printer.ip(), "--port", QString::number(printer.port()), "--patient", "7"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(run.err.contains(QStringLiteral("Test print failed: Connection refused"))) << run.err.toStdString();
  EXPECT_TRUE(run.out.isEmpty());
}

TEST(TestPrintVerb, RefusesArgumentsThatWouldNotReachAPrinter) {
  CapturingPrinter printer;
  const QString port = QString::number(printer.port());
  const QStringList cases[] = {
      {"--ip", printer.ip()},
      {"--port", port},
      {"--ip", printer.ip(), "--port", "abc"},
      {"--ip", printer.ip(), "--port", "0"},
      {"--ip", "virtual", "--port", port},
      {"--ip", printer.ip(), "--port", port, "--copies", "2"},
      {"--ip", printer.ip(), "--port"},
  };
  for (const QStringList& args : cases) {
    SCOPED_TRACE(args.join(' ').toStdString());
    const ToolRun run = run_kiosk_config(args);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("usage: kiosk-config test-print"))) << run.err.toStdString();
  }
  EXPECT_TRUE(printer.connections().empty());
}

}  // namespace
}  // namespace kiosk
