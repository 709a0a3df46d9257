// kiosk-config test-print, run as the real program against a capturing printer on 127.0.0.1.
#include "support/capturing_printer.h"

#include <QProcess>

#include <gtest/gtest.h>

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
  run.out = QString::fromUtf8(process.readAllStandardOutput());
  run.err = QString::fromUtf8(process.readAllStandardError());
  return run;
}

TEST(TestPrintVerb, SendsASampleReceiptAndReportsSuccess) {
  CapturingPrinter printer;
  const QString port = QString::number(printer.port());
  const ToolRun plain = run_kiosk_config({"--ip", printer.ip(), "--port", port});
  EXPECT_EQ(plain.exit_code, 0) << plain.err.toStdString();
  EXPECT_TRUE(plain.out.startsWith(QStringLiteral("Test receipt sent to 127.0.0.1:") + port)) << plain.out.toStdString();

  const ToolRun with_barcode = run_kiosk_config({"--ip", printer.ip(), "--port", port, "--patient", "12345"});
  EXPECT_EQ(with_barcode.exit_code, 0) << with_barcode.err.toStdString();

  ASSERT_TRUE(printer.wait_for_connections(2));
  const auto connections = printer.connections();
  const std::optional<QString> text = CapturingPrinter::receipt_text(connections[0].bytes);
  ASSERT_TRUE(text.has_value());
  EXPECT_TRUE(text->startsWith(QStringLiteral("Printer test\n")));
  EXPECT_FALSE(text->endsWith(QLatin1Char('\n')));
  EXPECT_FALSE(CapturingPrinter::has_barcode(connections[0].bytes));
  EXPECT_TRUE(CapturingPrinter::has_barcode(connections[1].bytes));
  EXPECT_TRUE(connections[1].bytes.endsWith(QByteArray::fromHex("1B6405 1B69 1B6D")));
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
