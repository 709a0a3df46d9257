#pragma once
// KioskEndToEnd: the fixture of the end-to-end tests. A real kiosk screen (store "1") whose
// processor talks through unixODBC to the SQL Server stand-in (its own store database, the
// database of store "2" on another server, the check-in database) and prints to a capturing
// printer on 127.0.0.1. Modal windows are answered by `answerer`; `watchdog` keeps a stuck chain
// from hanging the run.

#include "support/capturing_printer.h"
#include "support/kiosk_under_test.h"
#include "support/log_capture.h"
#include "support/modal_answerer.h"
#include "support/standin_server.h"

#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kiosk::testing {

// One row of patient_checkins, as the stand-in stores it.
struct CheckinRow {
  QVariant dob, first_name, last_name, patient_no, phone, checkin_count, source, store_id, status, reason;
};

// Every text a visible widget of the application shows: labels, fields, buttons, text areas and
// window titles.
QStringList visible_texts();

class KioskEndToEnd : public ::testing::Test {
 protected:
  // The kiosk's connections get `database_time_limits` (the deployment's defaults unless given);
  // the printer answers its status requests as a printer in `printer_state` does.
  explicit KioskEndToEnd(const DatabaseTimeLimits& database_time_limits = {},
                         CapturingPrinter::State printer_state = CapturingPrinter::State::Ready);
  // Every answer was used, no window went unanswered, every connection was closed.
  void TearDown() override;

  // Every check-in record written so far, in order.
  std::vector<CheckinRow> checkins() const;
  // The one receipt the printer received, as bytes; fails the test unless exactly one arrived.
  QByteArray only_receipt() const;
  // Nothing was recorded and nothing printed.
  void expect_no_checkin() const;

  // Answers for the chains' common windows.
  void answer_confirmation_yes() { answerer.expect("Confirm Customer Information", ModalAnswerer::click_button("Yes")); }
  void answer_success(QString* message) { answerer.expect("Success", record_text_and_accept(message)); }
  void answer_error(QString* message) { answerer.expect("Error", record_text_and_accept(message)); }
  // The dialog's field gets `text` typed on its keypad key by key (as a customer would), then OK.
  static ModalAnswerer::Action type_on_keypad(const QString& text);

  // The main input is typed into and Enter pressed; the whole chain runs inside this call.
  void scan(const QString& text) { screen->scan(text); }
  // The customer taps `digits` on the home page's number pad, then Submit.
  void tap_on_number_pad(const QString& digits);
  // Twins in the own store: ANA TWIN (1003) and JOSE TWIN (1004), born 04/04/2001, one phone
  // ending in 4444.
  void add_twins();

  StandinServer server;  // first: it sets up ODBC before anything uses it
  StandinDatabase own_store = server.add_store_database("store-one", "pharmacy");
  StandinDatabase other_store = server.add_store_database("store-two", "pharmacy");
  StandinDatabase checkin_db = server.add_checkin_database();
  CapturingPrinter printer;
  LogCapture log;
  std::unique_ptr<KioskUnderTest> screen;
  ModalAnswerer answerer;
  FlowWatchdog watchdog;
};

}  // namespace kiosk::testing
