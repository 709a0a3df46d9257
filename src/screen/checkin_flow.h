#pragma once
// CheckinFlow: the end of every customer path, once the customer is known (confirmed, or just
// registered): record the check-in, compose the receipt, print it, and tell the customer. The
// database work runs as steps on the worker thread; the boxes and the on-screen receipt are the
// screen's. Made on the stack for one check-in; the kiosk must outlive it.

#include "checkin/receipt_text.h"

namespace kiosk {

class CheckInKiosk;
class Patient;
class PatientLookup;
struct CheckinOutcome;
struct PendingReceipt;
struct Receipt;

class CheckinFlow {
 public:
  explicit CheckinFlow(CheckInKiosk& kiosk) : kiosk_(kiosk) {}

  // Counts and record (one database step); then, only once the record is committed, the receipt
  // goes to the printer while the success box is up, and what must follow the box: nothing after
  // a printed receipt, the printer's error and the on-screen receipt after a failure, the
  // on-screen receipt without a network printer. A record that could not be written shows only
  // that the check-in could not be finished and what to do; an unexpected failure is logged with
  // its step and shows that something went wrong and what to do. Nothing written is undone.
  // Never throws for what the check-in meets; the main input is empty afterwards. The receipt
  // and the boxes are in the language current at the check-in.
  void process_checkin(const Patient& patient);
  // The receipt to the network printer, or on screen: nothing follows a printed receipt; the
  // printer's error box (out of paper, or not working) and the on-screen receipt follow a printer
  // failure; the on-screen receipt alone stands in for a printer that is not configured. An
  // unusable port or printer setting is logged as an unexpected failure.
  void print_receipt(const Receipt& receipt);

 private:
  // The first half of print_receipt: start_receipt in the kiosk's receipt fonts; fonts that cannot
  // be registered come back as the pending receipt's failure.
  PendingReceipt start_printing(const Receipt& receipt);
  // The second half of print_receipt, once the sending has started.
  void finish_receipt(PendingReceipt pending, const Receipt& receipt);
  // The on-screen receipt; a barcode it cannot draw is an unexpected failure of the check-in.
  void show_on_screen(const Receipt& receipt);
  void show_unexpected_failure();
  void show_success(const Patient& patient, const CheckinOutcome& outcome);
  // The receipt's words in the current language.
  ReceiptLabels receipt_labels() const;

  CheckInKiosk& kiosk_;
};

// The store database could not be asked (no connection, a driver error, a time-out): the
// customer is sent to the staff, never into the not-found branches, which would offer an
// existing customer a second registration.
void show_records_unavailable(CheckInKiosk& kiosk);

// True when `lookup` reached the store database (found or not found). Otherwise shows the
// customer show_records_unavailable and gives false. Either way the screen tells the main window
// (records_answered), which takes the kiosk out of service after several customers in a row
// without an answer.
bool records_answered(CheckInKiosk& kiosk, const PatientLookup& lookup);

}  // namespace kiosk
