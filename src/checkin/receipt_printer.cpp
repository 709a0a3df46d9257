// CheckInProcessor's receipt operations: the network printer, the on-screen fall-back, and the
// barcode they carry.
#include "checkin/checkin_processor.h"
#include "checkin/printer_settings.h"

#include "receipt/code128_barcode.h"
#include "receipt/printer_address.h"
#include "receipt/printer_connection.h"
#include "receipt/receipt_fonts.h"
#include "receipt/receipt_sending.h"
#include "receipt/receipt_stream.h"
#include "receipt/receipt_text_raster.h"
#include "shell/log.h"

#include <exception>
#include <utility>

namespace kiosk {

void CheckInProcessor::print_receipt(std::optional<std::int64_t> checkin_number, const QString& receipt_text,
                                     const std::optional<QImage>& barcode_image, const QString& printer_ip,
                                     const QVariant& printer_port) {
  finish_receipt(start_receipt(checkin_number, receipt_text, barcode_image, printer_ip, printer_port));
}

CheckInProcessor::PendingReceipt CheckInProcessor::start_receipt(std::optional<std::int64_t> checkin_number,
                                                                 const QString& receipt_text,
                                                                 const std::optional<QImage>& barcode_image,
                                                                 const QString& printer_ip,
                                                                 const QVariant& printer_port) {
  PendingReceipt receipt{checkin_number, receipt_text, barcode_image, nullptr, nullptr};
  log::info(QStringLiteral("Attempting to print receipt - Printer IP: ") + printer_ip + QStringLiteral(", Port: ") +
            printer_port_log_text(printer_port));
  try {
    // Throws for a port that is not a whole number: a settings fault, not a printer failure.
    if (const std::optional<long long> port = network_printer_port(printer_ip, printer_port)) {
      const PrinterSettings settings = read_printer_settings(config);
      PrintOptions options;
      options.limits = printer_limits;
      options.status_check = settings.status_check;
      receipt.sending = std::make_unique<ReceiptSending>(
          printer_ip, *port,
          receipt_stream(checkin_number, receipt_text, barcode_image, receipt_fonts(), settings.width_dots),
          std::move(options));
    }
  } catch (...) {
    receipt.settings_failure = std::current_exception();
  }
  return receipt;
}

void CheckInProcessor::finish_receipt(PendingReceipt receipt) {
  if (receipt.settings_failure) std::rethrow_exception(receipt.settings_failure);
  if (!receipt.sending) {
    use_virtual_printer(receipt.checkin_number, receipt.receipt_text, receipt.barcode_image);
    return;
  }
  PrintOutcome outcome;
  // The job went out while the success box was up; what is left of it (connecting, sending, the
  // status replies, each within the printer's limits) is one step of the screen.
  run_step([&] { outcome = receipt.sending->wait(); });
  if (outcome.paper_near_end) log::warning("Printer reports paper near end: the paper roll needs replacing soon.");
  if (!outcome.failure) {
    log::info("Receipt sent to printer successfully.");
    return;
  }
  log::error(QStringLiteral("Failed to print receipt: ") + *outcome.failure);
  show_error_message(translate(QStringLiteral("Printer connection failed. Falling back to virtual printer.")));
  use_virtual_printer(receipt.checkin_number, receipt.receipt_text, receipt.barcode_image);
}

QImage CheckInProcessor::generate_code128_barcode(const QString& data) const {
  return receipt_barcode_image(data, receipt_fonts().latin_family());
}

const ReceiptFonts& CheckInProcessor::receipt_fonts() const {
  if (!receipt_fonts_) receipt_fonts_ = std::make_unique<ReceiptFonts>(receipt_font_path, receipt_cjk_font_path);
  return *receipt_fonts_;
}

void CheckInProcessor::use_virtual_printer(std::optional<std::int64_t> checkin_number, const QString& receipt_text,
                                           const std::optional<QImage>& barcode_image) {
  QString content = receipt_text + QStringLiteral("\n\n") + checkin_number_line(checkin_number);
  if (has_barcode(barcode_image)) content += QStringLiteral("\n[Barcode Image would be printed here]");
  show_receipt(content, barcode_image);
  log::info("Receipt displayed in virtual printer window.");
}

}  // namespace kiosk
