/*
 * Takes a receipt from its configured target to a logged result. read_printer_target stores a
 * settings error instead of raising it, start_receipt rethrows it when a network print is due and
 * turns each failure into a named step, and receipt_printed judges the outcome once the sending
 * has ended.
 */
#include "checkin/receipt_printer.h"

#include "receipt/code128_barcode.h"
#include "receipt/printer_address.h"
#include "receipt/printer_connection.h"
#include "receipt/receipt.h"
#include "receipt/receipt_sending.h"
#include "receipt/receipt_stream.h"
#include "shell/log.h"

#include <utility>

namespace kiosk {

PrinterTarget read_printer_target(const nlohmann::ordered_json& config, QString ip, QVariant port) {
  PrinterTarget target;
  target.ip = std::move(ip);
  target.port = std::move(port);
  try {
    target.settings = read_printer_settings(config);
  } catch (...) {
    // The settings stay at their defaults here; the stored exception is what tells them apart from
    // settings read successfully.
    target.settings_failure = std::current_exception();
  }
  return target;
}

QString printing_step(const PrinterTarget& target) {
  return QStringLiteral("printing the receipt (print_receipt) to ") + target.ip + QLatin1Char(':') +
         target.port.toString();
}

PendingReceipt start_receipt(const Receipt& receipt, const PrinterTarget& target, const ReceiptFonts& fonts) {
  PendingReceipt pending;
  log::info(QStringLiteral("Attempting to print receipt - Printer IP: ") + target.ip + QStringLiteral(", Port: ") +
            printer_port_log_text(target.port));
  try {
    // Throws for a port that is not a whole number: a settings fault, not a printer failure.
    if (const std::optional<long long> port = network_printer_port(target.ip, target.port)) {
      // Raised inside the port check, so a receipt meant for the screen is not stopped by a bad
      // `width_dots`.
      if (target.settings_failure) std::rethrow_exception(target.settings_failure);
      PrintOptions options;
      options.limits = target.limits;
      options.status_check = target.settings.status_check;
      // The stream is rendered as an argument, before the ReceiptSending exists: a barcode or font
      // fault therefore leaves `sending` null and no byte sent.
      pending.sending = std::make_unique<ReceiptSending>(
          target.ip, *port, receipt_stream(receipt, fonts, target.settings.width_dots), std::move(options));
    }
  } catch (const BarcodeError&) {
    pending.failure = unexpected_failure(std::current_exception(), QStringLiteral("process_checkin"),
                                         QString::fromLatin1(kRenderingTheBarcode));
  } catch (...) {
    pending.failure = unexpected_failure(std::current_exception(), QStringLiteral("process_checkin"),
                                         printing_step(target));
  }
  return pending;
}

bool receipt_printed(const PrintOutcome& outcome) {
  // Stands before the success test, so the warning is logged for a failed job as well.
  if (outcome.paper_near_end) log::warning("Printer reports paper near end: the paper roll needs replacing soon.");
  if (!outcome.failure) {
    log::info("Receipt sent to printer successfully.");
    return true;
  }
  log::error(QStringLiteral("Failed to print receipt: ") + *outcome.failure);
  return false;
}

}  // namespace kiosk
