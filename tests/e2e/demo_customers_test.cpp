// The demo customers that docs/demo-customers.md suggests for scripts/demo, tried on the stand-in's
// demo data set, so that the page and the data cannot drift apart.
#include "support/capturing_printer.h"
#include "support/printed_receipt.h"
#include "support/kiosk_under_test.h"
#include "support/log_capture.h"
#include "support/modal_answerer.h"
#include "support/standin_server.h"
#include "screen/reading_aids.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace kiosk::testing {
namespace {

// Each test gets a new fixture with freshly loaded demo data, so check-ins do not carry over
// between tests; that is why two tests can both expect number 42. A test queues its dialog
// answers, scans an entry, and compares the text the dialogs recorded.
class DemoCustomers : public ::testing::Test {
 protected:
  // The screen is built last because its configuration needs the connection sections of both
  // databases and the address and port of the capturing printer.
  DemoCustomers() {
    server.load_demo_data(store, StandinServer::Schema::store);
    server.load_demo_data(checkin, StandinServer::Schema::checkin);
    nlohmann::ordered_json config = kiosk_test_config();
    config["store_id"] = "101";
    // The nested braces make a JSON object with the key "101", the same id as store_id. This
    // assignment replaces the whole "stores" value, so the store's name can only be added after
    // it.
    config["stores"] = {{"101", server.config_section(store)}};
    config["stores"]["101"]["store"] = "Main Street";
    config["checkin"] = server.config_section(checkin);
    config["printer"] = {{"ip", printer.ip().toStdString()}, {"port", printer.port()}};
    screen = std::make_unique<KioskUnderTest>(config);
  }
  // Runs after every test, so a dialog nobody expected or an answer never used fails even a test
  // that checks only the customer's details.
  void TearDown() override {
    EXPECT_TRUE(answerer.unexpected_titles().isEmpty()) << answerer.unexpected_titles().join(", ").toStdString();
    EXPECT_TRUE(answerer.all_used());
  }

  // Confirms, records the success message, and gives the confirmation dialog's text.
  void confirm_and_check_in(QString* shown, QString* success) {
    // The text is read before Yes is clicked, while the dialog is still open. simplified() turns
    // line breaks and runs of spaces into single spaces, which is why the expected details are
    // written on one line. Both pointers are filled during the scan, so the strings they point to
    // must outlive it.
    answerer.expect("Confirm Customer Information", [shown](QWidget* window) {
      *shown = window->findChild<QLabel*>("PatientDetails")->text().simplified();
      ModalAnswerer::click_button("Yes")(window);
    });
    answerer.expect("Success", record_text_and_accept(success));
  }

  // The order of these members matters: the two databases are created through the server, so it
  // comes first, and destruction runs in reverse, so the screen goes before the printer and the
  // server it was configured with.
  StandinServer server;
  StandinDatabase store = server.add_store_database("store-101", "pharmacy_101");
  StandinDatabase checkin = server.add_checkin_database("checkin-server", "kiosk_checkins");
  CapturingPrinter printer;
  LogCapture log;
  std::unique_ptr<KioskUnderTest> screen;
  ModalAnswerer answerer;
  FlowWatchdog watchdog;
};

// The barcode joins the store id and the patient number: "101-1001" is patient 1001 of store 101,
// the number the receipt's staff line repeats.
TEST_F(DemoCustomers, BarcodeOfMariaGarcia) {
  QString shown;
  QString success;
  confirm_and_check_in(&shown, &success);
  screen->scan("101-1001");
  EXPECT_EQ(shown, "Name: Maria Garcia Date of Birth: 03/07/1985 (March 7, 1985)");
  EXPECT_EQ(success, "Customer checked in: Maria Garcia\nYour check-in number is 42.\n"
      "Please have a seat; the pharmacy team will call your number.");
  // Stops the test here if nothing was printed, since connections()[0] below needs at least one
  // connection.
  ASSERT_TRUE(printer.wait_for_connections(1));
  EXPECT_TRUE(testing::prints_receipt(printer.connections()[0].bytes, 42,
            "Customer checked in:\n"
            "Maria Garcia\n"
            "Date of Birth: 03/07/1985 (March 7, 1985)\n"
            "Your prescriptions at this store:\n"
            "Ready for Pickup: 1 — ready at the pharmacy counter now\n"
            "Billing: 2 — we are checking it with your insurance\n"
            "Dispensing: 1 — the pharmacist is preparing and checking it\n"
            "Filed Rx: 1 — on file for later; ask us when you want it filled\n"
            "New prescriptions from your doctor: 2\n"
            "Staff: check-in 42, patient 1001, kiosk checkin",
            true));
  // The number shown and printed must also be the highest one stored, so all three places agree on
  // 42.
  EXPECT_EQ(server.query_value(checkin, "SELECT MAX(checkin_count) FROM patient_checkins"), 42);
}

// The reading aids end with the customer's check-in: the next customer finds the screen as
// designed. A customer the kiosk did not find keeps them for another try.
TEST_F(DemoCustomers, TheReadingAidsEndWithTheCheckIn) {
  for (const char* name : {"LargeTextButton", "HighContrastButton"}) {
    QTest::mouseClick(screen->kiosk().findChild<QPushButton*>(name), Qt::LeftButton);
    // Qt carries out deleteLater() from the event loop, which this test does not return to between
    // clicks. Sending these events by hand removes widgets a click has scheduled for deletion, so
    // the next lookup by name cannot find an old one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Both aids must be on at this point; otherwise the check that they are off at the end would
  // pass without proving anything.
  ASSERT_EQ(screen->kiosk().reading_aids, (ReadingAids{true, true}));
  answerer.expect("Error", ModalAnswerer::accept());
  // No customer has this number, so the flow ends in the error box and the aids must stay on.
  screen->scan("101-999999");
  EXPECT_EQ(screen->kiosk().reading_aids, (ReadingAids{true, true}));

  QString shown;
  QString success;
  confirm_and_check_in(&shown, &success);
  screen->scan("101-1001");
  // Shows that the check-in really went through, so the aids are off because of it and not after
  // some other ending.
  EXPECT_FALSE(success.isEmpty());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(screen->kiosk().reading_aids.none());
  EXPECT_FALSE(screen->kiosk().findChild<QPushButton*>("LargeTextButton")->isChecked());
  // Looks at the font of a key as well as the setting, so large text left on the keypad would be
  // noticed.
  EXPECT_EQ(screen->kiosk().numpad_buttons.value("5")->font().pointSize(), 18);
  EXPECT_TRUE(log.contains("INFO - Reading aids: large text off, high contrast off"));
}

// The code alone is not enough: the year typed, 1972, has to match the birth date 11/23/1972
// before the confirmation opens.
TEST_F(DemoCustomers, PickupCodeAndYearOfJohnSmith) {
  QString shown;
  QString success;
  answerer.expect("Enter Birth Year", ModalAnswerer::type_and_click("1972", "OK"));
  confirm_and_check_in(&shown, &success);
  screen->scan("1002");
  EXPECT_EQ(shown, "Name: John Smith Date of Birth: 11/23/1972 (November 23, 1972)");
}

// The eight digits are month, day and year: "03071985" is 03/07/1985. Two customers share that
// date, so the phone digits decide: 1234 and 5678 both give Maria Garcia, 7777 gives Lucía
// Martínez. The cases share one fixture, so Maria checks in twice and must be found again the
// second time.
TEST_F(DemoCustomers, DateOfBirthAndPhoneDigits) {
  struct Case {
    const char* dob;
    const char* digits;
    const char* shown;
  };
  const Case cases[] = {
      {"03071985", "1234", "Name: Maria Garcia Date of Birth: 03/07/1985 (March 7, 1985)"},
      {"03071985", "5678", "Name: Maria Garcia Date of Birth: 03/07/1985 (March 7, 1985)"},  // her mobile
      {"03071985", "7777", "Name: Lucía Martínez Date of Birth: 03/07/1985 (March 7, 1985)"},
      {"01021990", "3333", "Name: 明 李 Date of Birth: 01/02/1990 (January 2, 1990)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digits);
    QString shown;
    QString success;
    answerer.expect("Enter Phone Number", ModalAnswerer::type_and_click(c.digits, "OK"));
    confirm_and_check_in(&shown, &success);
    screen->scan(c.dob);
    EXPECT_EQ(shown, QString::fromUtf8(c.shown));
  }
}

// 0000 fits nobody with this birth date, and No to the new-customer question leads on to the
// address number. There 45 finds the same customer that the phone digits 3333 find in the test
// above.
TEST_F(DemoCustomers, AddressNumberOfLiMing) {
  QString shown;
  QString success;
  answerer.expect("Enter Phone Number", ModalAnswerer::type_and_click("0000", "OK"));
  answerer.expect("New Customer?", ModalAnswerer::click_button("No"));
  answerer.expect("Enter Address Number", ModalAnswerer::type_and_click("45", "OK"));
  confirm_and_check_in(&shown, &success);
  screen->scan("01021990");
  EXPECT_EQ(shown, QString::fromUtf8("Name: 明 李 Date of Birth: 01/02/1990 (January 2, 1990)"));
}

TEST_F(DemoCustomers, NewCustomerWithAnElectronicPrescription) {
  QString success;
  answerer.expect("Enter Phone Number", ModalAnswerer::type_and_click("4242", "OK"));
  answerer.expect("New Customer?", ModalAnswerer::click_button("Yes"));
  // The test fills in only the names and the phone number; the birth date on the receipt,
  // 04/04/1980, comes from the scanned "04041980".
  answerer.expect("New Customer Information", [](QWidget* window) {
    find_field(window, "First Name")->setText("LINH");
    find_field(window, "Last Name")->setText("NGUYEN");
    find_field(window, "Phone Number")->setText("5550104242");
    ModalAnswerer::click_button("OK")(window);
  });
  answerer.expect("Success", record_text_and_accept(&success));
  screen->scan("04041980");
  EXPECT_EQ(success, "New customer checked in: LINH NGUYEN\nYour check-in number is 42.\n"
      "Please have a seat; the pharmacy team will call your number.");
  ASSERT_TRUE(printer.wait_for_connections(1));
  // A new customer's staff line says NEW in place of a patient number. Nothing is waiting at the
  // store, yet the one prescription from the doctor is still counted.
  EXPECT_TRUE(testing::prints_receipt(printer.connections()[0].bytes, 42,
            "Customer checked in:\n"
            "LINH NGUYEN\n"
            "Date of Birth: 04/04/1980 (April 4, 1980)\n"
            "Your prescriptions at this store:\n"
            "No prescriptions are waiting for you right now.\n"
            "New prescriptions from your doctor: 1\n"
            "Staff: check-in 42, patient NEW, kiosk checkin",
            false));
}

}  // namespace
}  // namespace kiosk::testing
