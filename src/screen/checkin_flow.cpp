#include "screen/checkin_flow.h"

#include "checkin/checkin_processor.h"
#include "checkin/checkin_recording.h"
#include "checkin/patient.h"
#include "checkin/patient_lookup.h"
#include "checkin/patient_format.h"
#include "checkin/receipt_printer.h"
#include "checkin/receipt_text.h"
#include "receipt/code128_barcode.h"
#include "receipt/printer_connection.h"
#include "receipt/receipt_sending.h"
#include "screen/audio_guide.h"
#include "screen/checkin_kiosk.h"
#include "screen/database_step.h"
#include "shell/shown_text.h"

#include <QLineEdit>

#include <utility>

namespace kiosk {

void CheckinFlow::process_checkin(const Patient& patient) {
  const CheckinOutcome outcome =
      run_database_step(kiosk_, [processor = *kiosk_.checkin_processor, patient, store_id = kiosk_.store_id] {
        return kiosk::process_checkin(processor, patient, store_id);
      });
  kiosk_.visit_metrics.checked_in(outcome);
  kiosk_.checkin_ended();
  if (outcome.failure) {
    log_unexpected_failure(*outcome.failure);
    show_unexpected_failure();
    return;
  }
  if (!outcome.recorded()) {
    kiosk_.show_error_message(kiosk_.translate(
        QStringLiteral("We could not finish your check-in. Please try again, or see the pharmacy staff.")));
    emit kiosk_.records_answered(false);
    return;
  }
  emit kiosk_.records_answered(true);

  const Receipt receipt =
      receiptmsg(patient, outcome.record.checkin_number, outcome.claims_info, outcome.presmsg_info, receipt_labels());
  // Sent before the success box goes up, so that it prints while the customer reads the box.
  PendingReceipt pending = start_printing(receipt);
  // A customer listening hears the receipt's prescriptions with the success box: after the name
  // and date of birth, before the staff's line.
  kiosk_.audio_guide->say_with_next_box(receipt.lines.mid(3, receipt.lines.size() - 4));
  // Only now that the record is committed may the customer be told they are checked in.
  show_success(patient, outcome);
  finish_receipt(std::move(pending), receipt);
  if (kiosk_.main_input) kiosk_.main_input->clear();
  kiosk_.audio_guide->finish_visit();
}

void CheckinFlow::print_receipt(const Receipt& receipt) { finish_receipt(start_printing(receipt), receipt); }

PendingReceipt CheckinFlow::start_printing(const Receipt& receipt) {
  try {
    return start_receipt(receipt, kiosk_.printer_target, kiosk_.receipt_fonts());
  } catch (...) {
    PendingReceipt pending;
    pending.failure = unexpected_failure(std::current_exception(), QStringLiteral("process_checkin"),
                                         printing_step(kiosk_.printer_target));
    return pending;
  }
}

void CheckinFlow::show_on_screen(const Receipt& receipt) {
  try {
    kiosk_.show_virtual_receipt(receipt);
  } catch (const BarcodeError&) {
    log_unexpected_failure(unexpected_failure(std::current_exception(), QStringLiteral("process_checkin"),
                                              QString::fromLatin1(kRenderingTheBarcode)));
    show_unexpected_failure();
  }
}

void CheckinFlow::finish_receipt(PendingReceipt pending, const Receipt& receipt) {
  if (pending.failure) {
    log_unexpected_failure(*pending.failure);
    show_unexpected_failure();
    return;
  }
  if (pending.on_screen()) {
    kiosk_.visit_metrics.printed(std::nullopt);
    show_on_screen(receipt);
    return;
  }
  // What is left of the job (connecting, sending, the status replies, each within the printer's
  // limits) is one step.
  const PrintOutcome printed =
      run_database_step(kiosk_, [sending = std::move(pending.sending)] { return sending->wait(); });
  kiosk_.visit_metrics.printed(printed);
  if (receipt_printed(printed)) return;
  const bool no_paper = printed.last_status && printed.last_status->paper_end;
  // What happened, in words a customer knows, and that the receipt comes on the screen once this
  // box is closed (not before: the box is modal).
  kiosk_.show_error_message(kiosk_.translate(
      no_paper ? QStringLiteral("The receipt printer is out of paper. Press OK to see your receipt on the screen, "
                                "and show it at the pharmacy counter.")
               : QStringLiteral("The receipt printer is not working right now. Press OK to see your receipt on the "
                                "screen, and show it at the pharmacy counter.")));
  show_on_screen(receipt);
}

void CheckinFlow::show_unexpected_failure() {
  kiosk_.show_error_message(kiosk_.translate(QStringLiteral("An unexpected error occurred. Please try again.")));
}

ReceiptLabels CheckinFlow::receipt_labels() const {
  ReceiptLabels labels;
  labels.language = kiosk_.current_language;
  for (const QString& key : receipt_keys()) labels.texts.insert(key, kiosk_.translate(key));
  return labels;
}

void CheckinFlow::show_success(const Patient& patient, const CheckinOutcome& outcome) {
  const QStringList names = {shown_text(customer_text(patient.value_or(QStringLiteral("FNAME"), DbMissing{}))),
                             shown_text(customer_text(patient.value_or(QStringLiteral("LNAME"), DbMissing{})))};
  // One line, whose blanks stay single where a name part has no value.
  QString success = fill_placeholders(kiosk_.translate(outcome.new_customer ? QStringLiteral("New customer checked in: {0} {1}")
                                                                    : QStringLiteral("Customer checked in: {0} {1}")),
                                      names)
                        .simplified();
  // The number the pharmacy calls the customer by, also when no receipt reaches them.
  if (const std::optional<std::int64_t> number = outcome.record.checkin_number) {
    success += QLatin1Char('\n') + fill_placeholders(kiosk_.translate(QStringLiteral("Your check-in number is {0}.")),
                                                     {QString::number(*number)});
    success += QLatin1Char('\n') +
               kiosk_.translate(QStringLiteral("Please have a seat; the pharmacy team will call your number."));
  } else {
    success += QLatin1Char('\n') +
               kiosk_.translate(QStringLiteral("Please have a seat; the pharmacy team will call your name."));
  }
  kiosk_.show_success_message(success);
}

void show_records_unavailable(CheckInKiosk& kiosk) {
  kiosk.show_error_message(
      kiosk.translate(QStringLiteral("We can't reach the pharmacy records right now. Please see the pharmacy staff.")));
}

bool records_answered(CheckInKiosk& kiosk, const PatientLookup& lookup) {
  if (!lookup.is_unavailable()) {
    emit kiosk.records_answered(true);
    return true;
  }
  show_records_unavailable(kiosk);
  // After the customer has read why: the page may then come up for the next one.
  emit kiosk.records_answered(false);
  return false;
}

}  // namespace kiosk
