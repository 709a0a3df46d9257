// A date of birth and phone digits, from the main input to the check-in; when nobody is found,
// the new-customer question, then the registration or the address number.
#include "e2e/kiosk_end_to_end.h"
#include "support/printed_receipt.h"

#include <QDate>
#include <QLineEdit>
#include <QTest>

namespace kiosk::testing {
namespace {

using DateOfBirthPath = KioskEndToEnd;

// The last four digits of PHONE or of MOBILENO both identify the customer; by touch alone.
TEST_F(DateOfBirthPath, PhoneOrMobileDigitsCheckIn) {
  int number = 2;  // the store's first check-in
  for (const char* digits : {"1234", "9876"}) {
    SCOPED_TRACE(digits);
    QString success;
    answerer.expect("Enter Phone Number", type_on_keypad(digits));
    answer_confirmation_yes();
    answer_success(&success);
    tap_on_number_pad("01021990");
    EXPECT_EQ(success, QStringLiteral("Customer checked in: JANE DOE\nYour check-in number is %1.\n"
        "Please have a seat; the pharmacy team will call your number.").arg(number++));
  }
  const std::vector<CheckinRow> rows = checkins();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].patient_no, 1001);
  EXPECT_EQ(rows[1].patient_no, 1001);
  EXPECT_EQ(rows[0].checkin_count, 2);
  EXPECT_EQ(rows[1].checkin_count, 3);
  ASSERT_TRUE(printer.wait_for_connections(2));
  for (const CapturingPrinter::Connection& receipt : printer.connections()) {
    EXPECT_TRUE(testing::prints_lines(receipt.bytes, {"Customer checked in:", "JANE DOE"}));
  }
}

// Not found, Yes to the question, and the registration typed on the on-screen keyboard: a record
// of a new customer and a receipt without barcode.
TEST_F(DateOfBirthPath, NotFoundThenNewCustomerRegisters) {
  QString success;
  answerer.expect("Enter Phone Number", type_on_keypad("0000"));
  answerer.expect("New Customer?", ModalAnswerer::click_button("Yes"));
  answerer.expect("New Customer Information", [](QWidget* window) {
    click_keys(window, {"J", "O"});  // the first name holds the focus when the dialog opens
    QTest::mouseClick(find_field(window, "Last Name"), Qt::LeftButton);
    click_keys(window, {"N", "E", "W", "Backspace", "W"});
    QTest::mouseClick(find_field(window, "Phone Number"), Qt::LeftButton);
    click_keys(window, {"5", "5", "5", "0", "1", "0", "1", "2", "3", "4"});
    ModalAnswerer::click_button("OK")(window);
  });
  answer_success(&success);
  scan("01021990");

  EXPECT_EQ(success, "New customer checked in: JO NEW\nYour check-in number is 2.\n"
      "Please have a seat; the pharmacy team will call your number.");
  const std::vector<CheckinRow> rows = checkins();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].first_name, "JO");
  EXPECT_EQ(rows[0].last_name, "NEW");
  EXPECT_EQ(rows[0].dob, "1990-01-02 00:00:00.000");  // the server read the text 01/02/1990
  EXPECT_EQ(rows[0].patient_no, 0);
  EXPECT_EQ(rows[0].phone, "5550101234");
  EXPECT_EQ(rows[0].store_id, "1");
  EXPECT_EQ(rows[0].reason, "new customer kiosk checkin");
  EXPECT_TRUE(log.contains("INFO - Check-in record inserted: NEW, J., N., new customer kiosk checkin"));

  const QString text =
      "Customer checked in:\n"
      "JO NEW\n"
      "Date of Birth: 01/02/1990 (January 2, 1990)\n"
      "Your prescriptions at this store:\n"
      "No prescriptions are waiting for you right now.\n"
      "New prescriptions from your doctor: 1\n"
      "Staff: check-in 2, patient NEW, kiosk checkin";
  EXPECT_TRUE(testing::prints_receipt(only_receipt(), 2, text, false));
  EXPECT_EQ(screen->kiosk().current_focused_input, screen->kiosk().main_input);
}

// The phone is kept as typed, brackets and blanks included; the names are trimmed.
TEST_F(DateOfBirthPath, NewCustomerPhoneIsKeptAsTyped) {
  QString success;
  answerer.expect("Enter Phone Number", type_on_keypad("0000"));
  answerer.expect("New Customer?", ModalAnswerer::click_button("Yes"));
  answerer.expect("New Customer Information", [](QWidget* window) {
    find_field(window, "First Name")->setText("  Ann ");
    find_field(window, "Last Name")->setText(" Lee");
    find_field(window, "Phone Number")->setText(" (555) 010-4321 ");
    ModalAnswerer::click_button("OK")(window);
  });
  answer_success(&success);
  scan("01021990");
  EXPECT_EQ(success, "New customer checked in: Ann Lee\nYour check-in number is 2.\n"
      "Please have a seat; the pharmacy team will call your number.");
  const std::vector<CheckinRow> rows = checkins();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].first_name, "Ann");
  EXPECT_EQ(rows[0].last_name, "Lee");
  EXPECT_EQ(rows[0].phone, "(555) 010-4321");
}

// Not found, No to the question, and the address number: found when the date of birth and the
// start of the street address match, the not-found message otherwise.
TEST_F(DateOfBirthPath, NotFoundThenAddressNumber) {
  struct Case {
    const char* name;
    ModalAnswerer::Action answer_question;
    const char* address;
    bool found;
  };
  const Case cases[] = {
      {"No", ModalAnswerer::click_button("No"), "123", true},
      {"Escape", ModalAnswerer::press_escape(), "12", true},
      {"No", ModalAnswerer::click_button("No"), "99", false},
      {"No", ModalAnswerer::click_button("No"), "23", false},
  };
  int checked_in = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.address);
    QString outcome;
    answerer.expect("Enter Phone Number", type_on_keypad("0000"));
    answerer.expect("New Customer?", c.answer_question);
    answerer.expect("Enter Address Number", type_on_keypad(c.address));
    if (c.found) {
      answer_confirmation_yes();
      answer_success(&outcome);
    } else {
      answer_error(&outcome);
    }
    scan("01021990");
    if (c.found) ++checked_in;
    EXPECT_EQ(outcome, c.found ? QStringLiteral("Customer checked in: JANE DOE\nYour check-in number is %1.\n"
        "Please have a seat; the pharmacy team will call your number.")
                                     .arg(checked_in + 1)
                               : QStringLiteral("Customer not found. Please contact staff for assistance."));
    EXPECT_EQ(static_cast<int>(checkins().size()), checked_in);
  }
}

// Whatever is typed as an address number reaches the database only as a parameter, and the
// characters a pattern would treat specially match only themselves.
TEST_F(DateOfBirthPath, OddAddressNumbersFindNobody) {
  const QString typed[] = {"%", "_", "[1]%", "'; DROP TABLE PATIENT; --", QString(300, QLatin1Char('9')),
                           QString::fromUtf8("١٢٣"), "1 2 3"};
  for (const QString& address : typed) {
    SCOPED_TRACE(address.toStdString());
    QString message;
    answerer.expect("Enter Phone Number", type_on_keypad("0000"));
    answerer.expect("New Customer?", ModalAnswerer::click_button("No"));
    answerer.expect("Enter Address Number", ModalAnswerer::type_and_click(address, "OK"));
    answer_error(&message);
    scan("01021990");
    EXPECT_EQ(message, "Customer not found. Please contact staff for assistance.");
  }
  EXPECT_EQ(server.query_value(own_store, "SELECT COUNT(*) FROM PATIENT"), 2);
  expect_no_checkin();
}

// A date that does not exist, or that nobody alive was born on, is refused before anything is
// looked up, with its own message: the server is never asked, and the new-customer question never
// comes. Dates at the edges that do exist go on to the phone digits.
TEST_F(DateOfBirthPath, ImpossibleDatesAreRefusedBeforeAnyLookUp) {
  const QDate today = QDate::currentDate();
  const QString refused[] = {"02301990", "13011990", "04311990", "00101990", "02292023", "02291900", "12311899",
                             today.addDays(1).toString("MMddyyyy")};
  for (const QString& typed : refused) {
    SCOPED_TRACE(typed.toStdString());
    server.clear_events();
    QString message;
    answer_error(&message);
    scan(typed);
    EXPECT_EQ(message, "That date does not exist. Please enter your date of birth as MMDDYYYY.");
    EXPECT_TRUE(server.events("connect").empty());
  }
  const QString accepted[] = {"02292024", "02292000", "01011900", today.toString("MMddyyyy")};
  for (const QString& typed : accepted) {
    SCOPED_TRACE(typed.toStdString());
    answerer.expect("Enter Phone Number", ModalAnswerer::reject());
    scan(typed);
  }
  EXPECT_TRUE(answerer.all_used());
  expect_no_checkin();
}

// The OK check keeps the dialog open with its texts until names and phone pass; names in any
// script are recorded as typed.
TEST_F(DateOfBirthPath, RegistrationRefusesBadInputUntilCorrected) {
  QString names_message;
  QString phone_message;
  QString success;
  answerer.expect("Enter Phone Number", type_on_keypad("0000"));
  answerer.expect("New Customer?", ModalAnswerer::click_button("Yes"));
  answerer.expect("New Customer Information", [](QWidget* window) {
    find_field(window, "First Name")->setText("   ");
    find_field(window, "Last Name")->setText(QString::fromUtf8("王"));
    find_field(window, "Phone Number")->setText("555-0104");
    ModalAnswerer::click_button("OK")(window);  // names message
    EXPECT_TRUE(window->isVisible());
    find_field(window, "First Name")->setText(QString::fromUtf8("小明"));
    ModalAnswerer::click_button("OK")(window);  // phone message
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(find_field(window, "Phone Number")->text(), "555-0104");
    find_field(window, "Phone Number")->setText("1-555-010-4321");
    ModalAnswerer::click_button("OK")(window);
  });
  answer_error(&names_message);
  answer_error(&phone_message);
  answer_success(&success);
  scan("01021990");
  EXPECT_EQ(names_message, "Please enter both first and last name.");
  EXPECT_EQ(phone_message, "Please enter a valid 10-digit phone number.");
  EXPECT_EQ(success, QString::fromUtf8("New customer checked in: 小明 王\nYour check-in number is 2.\n"
      "Please have a seat; the pharmacy team will call your number."));
  const std::vector<CheckinRow> rows = checkins();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].first_name, QString::fromUtf8("小明"));
  EXPECT_EQ(rows[0].last_name, QString::fromUtf8("王"));
  EXPECT_EQ(rows[0].phone, "1-555-010-4321");
}

}  // namespace
}  // namespace kiosk::testing
