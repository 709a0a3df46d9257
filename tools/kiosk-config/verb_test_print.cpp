// kiosk-config test-print --ip ADDRESS --port N [--patient NUMBER] [--width-dots N]
// [--no-status-check]: sends a sample receipt to a printer through the kiosk's own receipt code
// (stream, raster text, barcode, connection, status check), so store IT can check a printer
// without a customer. It says the printer's status in words before it prints. Never falls back
// to the on-screen receipt.
#include "checkin/printer_settings.h"
#include "receipt/code128_barcode.h"
#include "receipt/printer_address.h"
#include "receipt/printer_connection.h"
#include "receipt/receipt_fonts.h"
#include "receipt/receipt_stream.h"
#include "shell/resource_lookup.h"
#include "verbs.h"

#include <QDateTime>
#include <QGuiApplication>

#include <cstdio>
#include <exception>
#include <optional>
#include <string>

namespace kiosk::config_tool {
namespace {

constexpr const char* kUsage =
    "usage: kiosk-config test-print --ip ADDRESS --port N [--patient NUMBER] [--width-dots N] [--no-status-check]\n";

int usage(const char* problem) {
  std::fprintf(stderr, "kiosk-config test-print: %s\n%s", problem, kUsage);
  return 2;
}

QString sample_text(const QString& ip, long long port, const std::optional<QString>& patient) {
  QStringList lines = {
      QStringLiteral("Printer test"),
      QStringLiteral("Printer: ") + ip + QLatin1Char(':') + QString::number(port),
      QStringLiteral("Sent: ") + QDateTime::currentDateTime().toString(QStringLiteral("MM/dd/yyyy HH:mm:ss")),
  };
  if (patient) lines << QStringLiteral("Patient number: ") + *patient;
  lines << QStringLiteral("Reason: printer test");
  return lines.join(QLatin1Char('\n'));  // like a receipt: no LF after the last line
}

}  // namespace

int verb_test_print(const Arguments& args) {
  std::optional<QString> ip;
  std::optional<QString> port_text;
  std::optional<QString> patient;
  std::optional<QString> width_text;
  bool status_check = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    if (name == "--no-status-check") {
      status_check = false;
      continue;
    }
    std::optional<QString>* target = name == "--ip" ? &ip : name == "--port" ? &port_text
                                     : name == "--patient"                  ? &patient
                                     : name == "--width-dots"               ? &width_text
                                                                            : nullptr;
    if (target == nullptr) return usage(("unknown argument " + name).c_str());
    if (i + 1 >= args.size()) return usage((name + " needs a value").c_str());
    *target = QString::fromStdString(args[++i]);
  }
  if (!ip || !port_text) return usage("--ip and --port are required");

  // The same port rules as the kiosk; what the kiosk would show on screen is a usage error here.
  std::optional<long long> port;
  try {
    port = network_printer_port(*ip, *port_text);
  } catch (const std::invalid_argument&) {
    return usage("--port must be a whole number");
  }
  if (!port) return usage("--ip must name a printer and --port must not be 0 (no on-screen receipt here)");
  int width_dots = PrinterSettings{}.width_dots;
  if (width_text) {
    bool ok = false;
    width_dots = width_text->toInt(&ok);
    if (!ok || width_dots < PrinterSettings::kMinWidthDots || width_dots > PrinterSettings::kMaxWidthDots) {
      return usage("--width-dots must be a whole number from 96 to 2048");
    }
  }

  // Drawing the barcode text needs a GUI application object; it never opens a window, so on
  // systems whose platform may lack a display the offscreen platform serves (Windows always has
  // its own, and its deployments need not carry the offscreen plugin). Qt needs argc and argv to
  // outlive the application object, so they are declared first.
  int argc = 1;
  char program[] = "kiosk-config";
  char* argv[] = {program, nullptr};
  std::optional<QGuiApplication> application;
  if (QCoreApplication::instance() == nullptr) {
#ifndef Q_OS_WIN
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    application.emplace(argc, argv);
  }

  // The receipt's text and the barcode's are drawn in the kiosk's own font.
  std::optional<ReceiptFonts> fonts;
  std::vector<QByteArray> stream;
  try {
    fonts.emplace(load_file(QStringLiteral("arial.ttf"), QStringLiteral("fonts")));
    Receipt receipt;
    receipt.lines = sample_text(*ip, *port, patient).split(QLatin1Char('\n'));
    if (patient) receipt.barcode_data = receipt_barcode_data(*patient);
    stream = receipt_stream(receipt, *fonts, width_dots);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "Test print failed: cannot draw the receipt: %s\n", failure.what());
    return 1;
  }

  PrintOptions options;
  options.status_check = status_check;
  options.status_before = [](const PrinterStatus& status) {
    std::printf("Printer status: %s\n", status_words(status).toUtf8().constData());
    std::fflush(stdout);
  };
  const PrintOutcome outcome =
      send_to_printer(*ip, *port, stream, options);
  if (outcome.failure) {
    std::fprintf(stderr, "Test print failed: %s\n", outcome.failure->toUtf8().constData());
    return 1;
  }
  std::printf("Test receipt sent to %s:%lld%s\n", ip->toUtf8().constData(), *port,
              patient ? " with a barcode" : "");
  std::fflush(stdout);
  return 0;
}

}  // namespace kiosk::config_tool
