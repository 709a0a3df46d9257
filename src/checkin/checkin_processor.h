#pragma once
// CheckInProcessor: every database and printer operation of one kiosk screen. It holds its
// construction values and the receipt fonts once registered; each operation opens its own
// connection and closes it before it returns. It reports to the customer only through the
// callables it was given: the two message boxes and the on-screen receipt.

#include "checkin/patient.h"
#include "checkin/patient_lookup.h"
#include "odbc/db_value.h"
#include "receipt/printer_limits.h"
#include "shell/deployment_settings.h"

#include <QImage>
#include <QString>
#include <QVariant>

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kiosk {

class ReceiptFonts;
class ReceiptSending;
class OdbcConnection;
struct OdbcColumn;

// The four claim counts, always in this order:
// "Ready for Pickup", "Billing", "Dispensing", "Filed Rx".
struct ClaimsInfo {
  static constexpr std::array<const char*, 4> kKeys = {"Ready for Pickup", "Billing", "Dispensing", "Filed Rx"};
  std::array<std::int64_t, 4> counts{0, 0, 0, 0};
  friend bool operator==(const ClaimsInfo&, const ClaimsInfo&) = default;
};

// What writing a check-in record gave: whether the record is committed, and the check-in number
// it carries (none when the counter failed, or when nothing was written).
struct CheckinRecordResult {
  bool success = false;
  std::optional<std::int64_t> checkin_number;
  friend bool operator==(const CheckinRecordResult&, const CheckinRecordResult&) = default;
};

class CheckInProcessor {
 public:
  using Config = nlohmann::ordered_json;
  using Translate = std::function<QString(const QString&)>;
  using ShowMessage = std::function<void(const QString&)>;
  // Shows the on-screen receipt (its whole text, and the barcode image when there is one) and
  // returns once the customer has closed it.
  using ShowReceipt = std::function<void(const QString& content, const std::optional<QImage>& barcode_image)>;
  // Runs one step that may block (a lookup, the counts, the record, the printer connection) and
  // returns when it has ended, rethrowing what it threw. The screen shows its indicator
  // meanwhile and may run the step on another thread, so a step touches no widget and calls none
  // of the callables above.
  using StepRunner = std::function<void(const std::function<void()>& step)>;

  // `config` must outlive the processor; it is only read. `receipt_font_path` is the Latin font
  // file the receipt's text and the barcode's text are drawn in; `receipt_cjk_font_path` the CJK
  // one for lines the Latin font cannot write (empty: one from Qt's font database). Both are
  // registered the first time a receipt or barcode is drawn.
  CheckInProcessor(const Config& config, Translate translate, ShowMessage show_error_message,
                   ShowMessage show_success_message, ShowReceipt show_receipt, QString store_id,
                   QString receipt_font_path, QString receipt_cjk_font_path = QString());
  ~CheckInProcessor();
  CheckInProcessor(const CheckInProcessor&) = delete;
  CheckInProcessor& operator=(const CheckInProcessor&) = delete;

  // --- Connections -------------------------------------------------------------------------
  // The processor connection string of the check-in database.
  // Throws ConfigurationError naming a missing member of `checkin`.
  QString create_checkin_connection_string() const;
  // The processor connection string of that store's database. Throws ConfigurationError with the
  // store id when `stores` has no entry for it, or with the missing member's name.
  QString create_store_connection_string(const QString& store_id) const;
  // An open connection (autocommit off) with `db_time_limits`, or nullptr after logging the
  // driver's diagnostic (a login time-out among them).
  std::unique_ptr<OdbcConnection> get_db_connection(const QString& connection_string) const;

  // --- Patient lookups ---------------------------------------------------------------------
  // Each runs as one step (`run_step`) and gives the first matching row as found, no row as not
  // found (logged), and no connection, a driver error or a time-out as unavailable (logged):
  // never as not found. The one exception is a value the server refuses to convert (SQLSTATE
  // class 22: letters for a numeric patient number, a month 13), which no row can match: not
  // found. Only ConfigurationError from the connection string reaches the caller.
  PatientLookup verify_patient_by_number(const QString& store_id, const QString& patient_no) const;
  PatientLookup verify_patient_by_number_and_year(const QString& patient_no, const QString& birth_year,
                                                  const QString& store_id) const;
  PatientLookup verify_patient_by_dob_and_phone(const QString& dob, const QString& last_four_digits,
                                                const QString& store_id) const;
  PatientLookup verify_patient_by_dob_and_address(const QString& dob, const QString& address_number,
                                                  const QString& store_id) const;
  static Patient create_patient_object(const std::vector<DbValue>& row, const std::vector<OdbcColumn>& columns);
  // Any date-of-birth value as MM/DD/YYYY; what it cannot read it logs and passes on as text.
  static QString convert_dob_format(const DbValue& dob);
  // Ten digits, or nullopt.
  static std::optional<QString> validate_phone_number(const QString& phone);

  // --- Check-in recording ------------------------------------------------------------------
  // Counts, numbered record, then (only once the record is committed) the success box and the
  // receipt; a record that could not be written shows only the translated "Error during
  // check-in". The counts, the record and the printer connection each run as one step
  // (`run_step`); a time-out is a database error like any other. Never throws: any other failure is logged with its trace and shown as the
  // translated "An unexpected error occurred. Please try again."; nothing written is undone.
  void process_checkin(const Patient& patient, const QString& store_id, const QString& printer_ip,
                       const QVariant& printer_port);
  // Writes the record on a connection of its own; gives success and the check-in number it
  // carries (nullopt when the counter failed: the record is then written without one). No
  // check-in connection: no success, no number, and the counter untouched. A driver error in the
  // insert or commit: no success, no number, and the number already taken stays spent. Throws
  // ConfigurationError without a `checkin` section, std::invalid_argument for a counter row that
  // is not a whole number.
  CheckinRecordResult insert_checkin_record(const Patient& patient, const QString& store_id, const QString& reason);
  // Advances the store's counter atomically in a transaction of its own (a locked read, then
  // UPDATE, or INSERT of the store's first row holding 2) and gives the new number; nullopt after
  // logging a driver error or without a connection. Throws std::invalid_argument when the stored
  // value is not a whole number (nothing is changed then).
  std::optional<std::int64_t> get_next_checkin_count(const QString& store_id);
  // The four counts, read with one statement; all four 0 without a connection or after a driver
  // error.
  // Throws ConfigurationError for a store id without a `stores` entry.
  ClaimsInfo get_claims_info(const DbValue& patient_no, const QString& store_id);
  // Unprocessed electronic prescriptions of the last two days: by date of birth and last name,
  // or for patient number "NEW" by date of birth and the last four phone characters. nullopt on
  // any failure (logged). Throws only ConfigurationError for a store id without a `stores` entry.
  std::optional<std::int64_t> get_presmsg_info(const DbValue& patient_no, const DbValue& dob,
                                               const DbValue& last_name, const QString& last_four_phone,
                                               const QString& store_id);
  // The seven receipt lines joined by LF (no LF after the last); the number is not among them.
  QString receiptmsg(const Patient& patient, std::optional<std::int64_t> checkin_number, const ClaimsInfo& claims_info,
                     std::optional<std::int64_t> presmsg_info) const;

  // --- Receipt printing --------------------------------------------------------------------
  // Sends the receipt to the network printer, or shows it on screen (no printer, or the printer
  // failed: it cannot be reached, stops taking bytes, or reports that it cannot print, before or
  // after the job, while the `printer` section's `status_check` is on). Throws
  // std::invalid_argument when the port is not a whole number, and PrinterSettingsError for an
  // unusable `status_check` or `width_dots`.
  // Same as finish_receipt(start_receipt(...)).
  void print_receipt(std::optional<std::int64_t> checkin_number, const QString& receipt_text,
                     const std::optional<QImage>& barcode_image, const QString& printer_ip,
                     const QVariant& printer_port);

  // A receipt between start_receipt and finish_receipt.
  struct PendingReceipt {
    std::optional<std::int64_t> checkin_number;
    QString receipt_text;
    std::optional<QImage> barcode_image;
    std::unique_ptr<ReceiptSending> sending;  // to a network printer only, already under way
    std::exception_ptr settings_failure;      // an unusable port, status_check or width_dots
  };
  // The first half of print_receipt, which shows nothing: logs the attempt and, for a network
  // printer, starts sending the receipt on a thread of its own, so that it prints while the
  // customer reads the success box. Never throws: what print_receipt would raise is kept for
  // finish_receipt.
  PendingReceipt start_receipt(std::optional<std::int64_t> checkin_number, const QString& receipt_text,
                               const std::optional<QImage>& barcode_image, const QString& printer_ip,
                               const QVariant& printer_port);
  // The second half: waits for the sending to end (within the printer connection's limits) and
  // shows what must follow it: nothing after a printed receipt; the translated printer error and
  // then the on-screen receipt after a failure; the on-screen receipt when there is no network
  // printer. Throws what print_receipt throws, for the same settings.
  void finish_receipt(PendingReceipt receipt);
  // Light bars and text on a dark background, RGB888. Throws BarcodeError for data Code 128
  // cannot carry and FontLoadError when a receipt font cannot be registered.
  QImage generate_code128_barcode(const QString& data) const;
  void use_virtual_printer(std::optional<std::int64_t> checkin_number, const QString& receipt_text,
                           const std::optional<QImage>& barcode_image);

  // The construction values, read by the operations above.
  const Config& config;
  Translate translate;
  ShowMessage show_error_message;
  ShowMessage show_success_message;
  ShowReceipt show_receipt;
  QString store_id;
  QString receipt_font_path;
  QString receipt_cjk_font_path;
  // How long print_receipt waits for the printer; the kiosk's own limits unless a test sets
  // shorter ones.
  PrinterLimits printer_limits;
  // Set by the screen after construction: the deployment's limits for every connection, and how
  // a step that may block is run (by default directly, on the calling thread).
  DatabaseTimeLimits db_time_limits;
  StepRunner run_step = [](const std::function<void()>& step) { step(); };

 private:
  const ReceiptFonts& receipt_fonts() const;

  mutable std::unique_ptr<ReceiptFonts> receipt_fonts_;
};

}  // namespace kiosk
