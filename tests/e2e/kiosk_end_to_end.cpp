/*
 * Builds the world a test runs in and reads back what a visit left behind. The constructor fills
 * two store databases and points a test configuration at them, the check-in database and the
 * printer, then creates the screen from it. A test queues its window answers first, because the
 * scan or the Submit tap runs the whole chain before returning. Afterwards the helpers read the
 * recorded rows and the printed bytes, and the teardown checks that no answer, window or
 * connection is left over.
 */
#include "e2e/kiosk_end_to_end.h"


#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTest>
#include <QWidget>

namespace kiosk::testing {
namespace {

// Invented customers. Store one: JANE DOE has a phone, a mobile number and an address, one claim
// in billing and one new electronic prescription; ROB NOADDRESS has no street address. Store two
// knows OTTO OTHER only.
constexpr const char* kOwnStorePatients = R"sql(
INSERT INTO PATIENT (PATIENTNO, FNAME, LNAME, DOB, PHONE, MOBILENO, ADDRSTR) VALUES
  (1001, 'JANE', 'DOE', '1990-01-02 00:00:00.000', '555-010-1234', '555-010-9876', '123 Main St'),
  (1002, 'ROB', 'NOADDRESS', '1980-05-05 00:00:00.000', '555-010-2222', NULL, NULL);
INSERT INTO CLAIMS (CLAIMNO, PATIENTNO, RXNO, NREFILL, STATUS, DATEO) VALUES
  (1, 1001, 700001, 0, 'U', strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-1 days'));
INSERT INTO PRESMSG (MSGID, PATLNAME, PatDateOfBirth, PatPhone, RECVDTTM, PROCESSED) VALUES
  (1, 'DOE', '01/02/1990', '5550101234', strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-3 hours'), NULL);
)sql";

// Numbers from 2001 keep clear of the own store's 1001 to 1004, twins included, so a patient
// number alone tells which database it came from.
constexpr const char* kOtherStorePatients = R"sql(
INSERT INTO PATIENT (PATIENTNO, FNAME, LNAME, DOB, PHONE, ADDRSTR) VALUES
  (2001, 'OTTO', 'OTHER', '1975-07-08 00:00:00.000', '555-010-7777', '9 Harbour Rd');
)sql";

}  // namespace

// A line edit adds two entries, its text and its placeholder, even when empty. The widgets come in
// no fixed order, so look for a text, not a position.
QStringList visible_texts() {
  QStringList texts;
  for (QWidget* widget : QApplication::allWidgets()) {
    if (!widget->isVisible()) continue;
    if (widget->isWindow()) texts << widget->windowTitle();
    if (auto* label = qobject_cast<QLabel*>(widget)) texts << label->text();
    if (auto* field = qobject_cast<QLineEdit*>(widget)) texts << field->text() << field->placeholderText();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) texts << button->text();
    if (auto* area = qobject_cast<QTextEdit*>(widget)) texts << area->toPlainText();
  }
  return texts;
}

KioskEndToEnd::KioskEndToEnd(const DatabaseTimeLimits& database_time_limits, CapturingPrinter::State printer_state)
    : printer(printer_state) {
  server.exec(own_store, kOwnStorePatients);
  server.exec(other_store, kOtherStorePatients);
  nlohmann::ordered_json config = kiosk_test_config();
  config["stores"]["1"] = server.config_section(own_store);
  // Set after the section, whose assignment replaces the whole entry and would drop the name.
  config["stores"]["1"]["store"] = "Main Street Test";
  config["stores"]["2"] = server.config_section(other_store);
  config["stores"]["2"]["store"] = "Harbour Test";
  config["checkin"] = server.config_section(checkin_db);
  config["printer"] = {{"ip", printer.ip().toStdString()}, {"port", printer.port()}};
  screen = std::make_unique<KioskUnderTest>(config, database_time_limits);
}

void KioskEndToEnd::TearDown() {
  EXPECT_TRUE(answerer.unexpected_titles().isEmpty()) << answerer.unexpected_titles().join(", ").toStdString();
  EXPECT_TRUE(answerer.all_used()) << "answers left over; seen: " << answerer.seen_titles().join(", ").toStdString();
  // The screen still exists here, so the kiosk must have closed its connections itself, not
  // through its destruction.
  EXPECT_EQ(server.open_connections(), 0);
}

std::vector<CheckinRow> KioskEndToEnd::checkins() const {
  std::vector<CheckinRow> rows;
  for (const std::vector<QVariant>& r :
       server.query(checkin_db,
                    "SELECT PMSS_DOB, PMSS_FNAME, PMSS_LNAME, PMSS_PATIENTNO, PMSS_PHONE, checkin_count, source, "
                    "store_id, status, reason FROM patient_checkins ORDER BY id")) {
    // Filled by position: the SELECT must list its columns in the order of CheckinRow's fields, so
    // r[5] is checkin_count.
    rows.push_back({r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9]});
  }
  return rows;
}

QByteArray KioskEndToEnd::only_receipt() const {
  if (!printer.wait_for_connections(1)) {
    ADD_FAILURE() << "no receipt reached the printer";
    return {};
  }
  const std::vector<CapturingPrinter::Connection> connections = printer.connections();
  // Not an ASSERT, which cannot be used in a function returning a value; with two receipts the
  // test fails and the first is still returned.
  EXPECT_EQ(connections.size(), 1u);
  return connections.front().bytes;
}

void KioskEndToEnd::expect_no_checkin() const {
  EXPECT_TRUE(checkins().empty());
  EXPECT_TRUE(printer.connections().empty());
  EXPECT_FALSE(log.contains_prefix("INFO - Check-in record inserted"));
}

void KioskEndToEnd::tap_on_number_pad(const QString& digits) {
  CheckInKiosk& kiosk = screen->kiosk();
  for (QChar digit : digits) {
    QPushButton* key = kiosk.numpad_buttons.value(QString(digit));
    ASSERT_NE(key, nullptr) << "no number-pad key " << QString(digit).toStdString();
    QTest::mouseClick(key, Qt::LeftButton);
  }
  // Text left over from before the taps fails here, before Submit starts a chain. A failed ASSERT
  // leaves only this helper; the calling test goes on.
  ASSERT_EQ(kiosk.main_input->text(), digits);
  QTest::mouseClick(kiosk.submit_button, Qt::LeftButton);
}

void KioskEndToEnd::add_twins() {
  server.exec(own_store, R"sql(
    INSERT INTO PATIENT (PATIENTNO, FNAME, LNAME, DOB, PHONE) VALUES
      (1003, 'ANA', 'TWIN', '2001-04-04 00:00:00.000', '555-010-4444'),
      (1004, 'JOSE', 'TWIN', '2001-04-04 00:00:00.000', '555-010-4444');
  )sql");
}

ModalAnswerer::Action KioskEndToEnd::type_on_keypad(const QString& text) {
  // The text is captured by value, since the action runs later, when the window opens. "123"
  // becomes the clicks 1, 2, 3, then OK.
  return [text](QWidget* window) {
    QStringList keys;
    for (QChar c : text) keys << QString(c);
    click_keys(window, keys);
    ModalAnswerer::click_button("OK")(window);
  };
}

}  // namespace kiosk::testing
