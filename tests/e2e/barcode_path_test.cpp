// A scanned barcode, from the main input to the check-in record and the printed receipt.
#include "e2e/kiosk_end_to_end.h"
#include "support/printed_receipt.h"

#include <QLabel>
#include <QMessageBox>
#include <QTest>

namespace kiosk::testing {
namespace {

const char* const kJaneReceipt =
    "Customer checked in:\n"
    "JANE DOE\n"
    "Date of Birth: 01/02/1990 (January 2, 1990)\n"
    "Your prescriptions at this store:\n"
    "Billing: 1 — we are checking it with your insurance\n"
    "New prescriptions from your doctor: 1\n"
    "Staff: check-in 2, patient 1001, kiosk checkin";

using BarcodePath = KioskEndToEnd;

// The kiosk's own store: no question, the confirmation, the record and the receipt with barcode.
TEST_F(BarcodePath, OwnStoreChecksInWithoutAQuestion) {
  QString success;
  answer_confirmation_yes();
  answer_success(&success);
  scan(" 1-1001 ");

  EXPECT_EQ(answerer.seen_titles(), QStringList({"Confirm Customer Information", "Success"}));
  EXPECT_EQ(success, "Customer checked in: JANE DOE\nYour check-in number is 2.\n"
      "Please have a seat; the pharmacy team will call your number.");
  const std::vector<CheckinRow> rows = checkins();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].dob.toString().startsWith("1990-01-02 00:00:00"));
  EXPECT_EQ(rows[0].first_name, "JANE");
  EXPECT_EQ(rows[0].last_name, "DOE");
  EXPECT_EQ(rows[0].patient_no, 1001);
  EXPECT_EQ(rows[0].phone, "555-010-1234");
  EXPECT_EQ(rows[0].checkin_count, 2);  // the store's first check-in
  EXPECT_EQ(rows[0].source, "kiosk");
  EXPECT_EQ(rows[0].store_id, "1");
  EXPECT_EQ(rows[0].status, "in");
  EXPECT_EQ(rows[0].reason, "kiosk checkin");

  const QByteArray receipt = only_receipt();
  EXPECT_TRUE(testing::prints_receipt(receipt, 2, kJaneReceipt, true));
  EXPECT_TRUE(screen->kiosk().main_input->text().isEmpty());
}

// Enter in the confirmation dialog confirms (Yes is its default); Escape counts as No.
TEST_F(BarcodePath, EnterConfirmsAndEscapeCancels) {
  QString cancelled;
  QString success;
  answerer.expect("Confirm Customer Information", ModalAnswerer::press_escape());
  answer_error(&cancelled);
  answerer.expect("Confirm Customer Information", [](QWidget* window) { QTest::keyClick(window, Qt::Key_Return); });
  answer_success(&success);
  scan("1-1001");
  EXPECT_EQ(cancelled, "Check-in cancelled. Please try again or contact staff.");
  EXPECT_TRUE(checkins().empty());
  scan("1-1001");
  EXPECT_EQ(success, "Customer checked in: JANE DOE\nYour check-in number is 2.\n"
      "Please have a seat; the pharmacy team will call your number.");
  EXPECT_EQ(checkins().size(), 1u);
  EXPECT_TRUE(testing::prints_barcode(only_receipt()));
}

// Another known store: Yes looks the customer up in that store's database and checks them in
// for the kiosk's own store.
TEST_F(BarcodePath, OtherStoreAnsweredYesChecksInForTheOwnStore) {
  QString question;
  QString success;
  answerer.expect("Store Mismatch", [&](QWidget* window) {
    question = qobject_cast<QMessageBox*>(window)->text();
    ModalAnswerer::click_button("Yes")(window);
  });
  answer_confirmation_yes();
  answer_success(&success);
  scan("2-2001");

  EXPECT_EQ(question,
            "The scanned barcode is for store Harbour Test (ID: 2), but you are currently at Main Street Test (ID: 1). "
            "Are you sure you want to proceed with check-in at this location?");
  EXPECT_EQ(success, "Customer checked in: OTTO OTHER\nYour check-in number is 2.\n"
      "Please have a seat; the pharmacy team will call your number.");
  const std::vector<CheckinRow> rows = checkins();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].patient_no, 2001);
  EXPECT_EQ(rows[0].store_id, "1");
  EXPECT_TRUE(testing::prints_receipt(only_receipt(), 2,
            "Customer checked in:\n"
            "OTTO OTHER\n"
            "Date of Birth: 07/08/1975 (July 8, 1975)\n"
            "Your prescriptions at this store:\n"
            "No prescriptions are waiting for you right now.\n"
            "New prescriptions from your doctor: 0\n"
            "Staff: check-in 2, patient 2001, kiosk checkin",
            true));
  // The counter advanced is the kiosk's own store's.
  EXPECT_EQ(server.query_value(checkin_db, "SELECT checkin_count FROM pt_checkin_meta WHERE store_id = '1'"), 2);
}

TEST_F(BarcodePath, OtherStoreAnsweredNoChangesNothing) {
  answerer.expect("Store Mismatch", ModalAnswerer::click_button("No"));
  scan("2-2001");
  EXPECT_EQ(answerer.seen_titles(), QStringList({"Store Mismatch"}));
  EXPECT_TRUE(log.contains("WARNING - Check-in cancelled due to store mismatch. Scanned: 2, Configured: 1"));
  EXPECT_EQ(screen->kiosk().main_input->text(), "2-2001");
  EXPECT_TRUE(server.events("connect").empty());
  expect_no_checkin();
}

// A store the configuration does not know: named as such, its id once, and Yes says what else to
// do; the log names the missing key; no database is asked.
TEST_F(BarcodePath, UnknownStoreSaysWhatToDo) {
  QString question;
  QString message;
  answerer.expect("Store Mismatch", [&](QWidget* window) {
    question = qobject_cast<QMessageBox*>(window)->text();
    ModalAnswerer::click_button("Yes")(window);
  });
  answer_error(&message);
  scan("7-1001");
  EXPECT_TRUE(question.startsWith("The scanned barcode is for a store this kiosk does not know (ID: 7), but you are "
                                  "currently at "));
  EXPECT_EQ(question.count("7"), 1);
  EXPECT_EQ(message, "This kiosk cannot look up barcodes from that store. Please type your date of birth (MMDDYYYY) "
                     "or pickup code instead, or see the pharmacy staff.");
  EXPECT_TRUE(log.contains("ERROR - Unexpected error in process_scanned_barcode: '7'"));
  EXPECT_TRUE(server.events("connect").empty());
  expect_no_checkin();
}

// Not in the database, and barcodes of odd shape: "Customer not found", untranslated, in any
// language, then on its own line what to do instead, in the customer's language; the typed text
// reaches the database only as a parameter.
TEST_F(BarcodePath, UnknownCustomerIsNotFound) {
  const char* const scans[] = {"1-4242", "1-", "1-1001' OR '1'='1", "1-DROP TABLE PATIENT", "1-١٠٠١"};
  screen->kiosk().change_language("es");
  const QString next_step = screen->kiosk().translate(
      "We could not find you with this barcode. Please type your date of birth (MMDDYYYY) or pickup code instead, "
      "or see the pharmacy staff.");
  for (const char* scanned : scans) {
    SCOPED_TRACE(scanned);
    QString message;
    answer_error(&message);
    scan(QString::fromUtf8(scanned));
    EXPECT_EQ(message, "Customer not found\n" + next_step);
  }
  for (const QString& text : server.executed_texts()) EXPECT_FALSE(text.contains("OR '1'")) << text.toStdString();
  EXPECT_EQ(server.query_value(own_store, "SELECT COUNT(*) FROM PATIENT"), 2);
  expect_no_checkin();
}

// No in the confirmation dialog: the cancellation message and no check-in.
TEST_F(BarcodePath, NoInTheConfirmationMakesNoCheckin) {
  QString message;
  answerer.expect("Confirm Customer Information", ModalAnswerer::click_button("No"));
  answer_error(&message);
  scan("1-1001");
  EXPECT_EQ(message, "Check-in cancelled. Please try again or contact staff.");
  EXPECT_TRUE(log.contains("INFO - Displaying error message: Check-in cancelled. Please try again or contact staff."));
  expect_no_checkin();
}

// A first name the database holds as NULL is nothing wherever the customer reads their name: the
// confirmation, the success box and the printed receipt show the last name alone, with no "None"
// and no blank left over; the log line says None, not an initial N.
TEST_F(BarcodePath, ANullFirstNameIsNothingWhereverTheNameIsShown) {
  server.exec(own_store, QStringLiteral("INSERT INTO PATIENT (PATIENTNO, FNAME, LNAME, DOB) VALUES "
                                        "(1201, NULL, 'DIAZ', '1985-03-07 00:00:00.000')"));
  QString details;
  answerer.expect("Confirm Customer Information", [&details](QWidget* window) {
    if (const auto* label = window->findChild<QLabel*>(QStringLiteral("PatientDetails"))) details = label->text();
    ModalAnswerer::click_button("Yes")(window);
  });
  QString success;
  answer_success(&success);
  scan("1-1201");

  EXPECT_TRUE(details.contains(QStringLiteral("Name: DIAZ\n"))) << details.toStdString();
  EXPECT_EQ(success, "Customer checked in: DIAZ\nYour check-in number is 2.\n"
      "Please have a seat; the pharmacy team will call your number.");
  EXPECT_TRUE(testing::prints_receipt(only_receipt(), 2,
                                      "Customer checked in:\n"
                                      "DIAZ\n"
                                      "Date of Birth: 03/07/1985 (March 7, 1985)\n"
                                      "Your prescriptions at this store:\n"
                                      "No prescriptions are waiting for you right now.\n"
                                      "New prescriptions from your doctor: 0\n"
                                      "Staff: check-in 2, patient 1201, kiosk checkin",
                                      true));
  EXPECT_TRUE(log.contains("INFO - Check-in record inserted: 1201, None, D., kiosk checkin"))
      << log.lines().join("\n").toStdString();
  const std::vector<CheckinRow> rows = checkins();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].first_name.isNull());  // the record keeps the NULL
}

}  // namespace
}  // namespace kiosk::testing
