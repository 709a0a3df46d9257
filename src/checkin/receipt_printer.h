#pragma once
// Printing a receipt value on the network printer: where it goes (PrinterTarget, read once from
// the configuration), the start of its sending, and what became of it. Talks to nobody: the
// screen decides what the customer sees.

#include "checkin/failure_trace.h"
#include "checkin/printer_settings.h"
#include "receipt/printer_limits.h"

#include <QString>
#include <QVariant>

#include <nlohmann/json.hpp>

#include <exception>
#include <memory>
#include <optional>

namespace kiosk {

class ReceiptFonts;
class ReceiptSending;
struct PrintOutcome;
struct Receipt;

// Where receipts go and how they are printed; a plain value.
struct PrinterTarget {
  QString ip;             // `printer`.`ip`: an IPv4 address, or "virtual"
  QVariant port;          // `printer`.`port` as configured (number or text)
  PrinterSettings settings;  // `status_check` and `width_dots`
  // An unusable `status_check` or `width_dots` (PrinterSettingsError), reported by every print.
  std::exception_ptr settings_failure;
  // How long a print waits for the printer; the kiosk's own limits unless a test sets shorter ones.
  PrinterLimits limits;
  // `ip` and `port` exactly as the section gives them (null included), none when absent: the
  // main window logs them at start-up with defaults of its own.
  std::optional<nlohmann::ordered_json> configured_ip;
  std::optional<nlohmann::ordered_json> configured_port;
};

// The target of `ip` and `port` with the `printer` section's other settings. Never throws.
PrinterTarget read_printer_target(const nlohmann::ordered_json& config, QString ip, QVariant port);

// A receipt between start_receipt and the end of its sending.
struct PendingReceipt {
  std::unique_ptr<ReceiptSending> sending;   // to a network printer only, already under way
  std::optional<UnexpectedFailure> failure;  // an unusable port or setting, a barcode or font fault: nothing sent

  // True when the receipt goes on screen: no printer is configured (ip "virtual", empty, or port 0).
  bool on_screen() const { return !sending && !failure; }
};

// The step of a check-in that a failure of drawing the receipt's barcode is named by.
inline constexpr char kRenderingTheBarcode[] = "rendering the barcode (generate_code128_barcode)";
// The step of a check-in that any other failure of printing its receipt is named by:
// "printing the receipt (print_receipt) to <ip>:<port>".
QString printing_step(const PrinterTarget& target);

// Logs the attempt and, for a network printer, renders the receipt's ESC/POS stream and starts
// sending it on a thread of its own, so that it prints while the customer reads the success box.
// Never throws: data Code 128 cannot carry comes back as `failure` named kRenderingTheBarcode; a
// port that is not a whole number, an unusable setting or a font that cannot be used as a
// `failure` named printing_step(target).
PendingReceipt start_receipt(const Receipt& receipt, const PrinterTarget& target, const ReceiptFonts& fonts);

// Whether a sending that ended printed the receipt. Logs what the printer said: paper near end
// (a warning), "Receipt sent to printer successfully.", or "Failed to print receipt: <why>".
bool receipt_printed(const PrintOutcome& outcome);

}  // namespace kiosk
