// A pickup code and birth year, from the main input to the check-in, including the address step
// that follows a birth year that finds nobody.
#include "e2e/kiosk_end_to_end.h"
#include "support/printed_receipt.h"

namespace kiosk::testing {
namespace {

class PickupCodePath : public KioskEndToEnd {
 protected:
  // Changes the date of birth of a patient of the kiosk's own store, straight in its database.
  void set_birth(int patient_no, const char* date) {
    server.exec(own_store, QStringLiteral("UPDATE PATIENT SET DOB = '%1 00:00:00.000' WHERE PATIENTNO = %2")
                               .arg(QLatin1String(date))
                               .arg(patient_no));
  }
};

// By touch alone: the code on the home page's number pad, the year on the dialog's keypad.
TEST_F(PickupCodePath, RightYearChecksIn) {
  QString success;
  answerer.expect("Enter Birth Year", type_on_keypad("1990"));
  answer_confirmation_yes();
  answer_success(&success);
  tap_on_number_pad("1001");

  EXPECT_EQ(success, "Customer checked in: JANE DOE\nYour check-in number is 2.\n"
      "Please have a seat; the pharmacy team will call your number.");
  const std::vector<CheckinRow> rows = checkins();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].patient_no, 1001);
  EXPECT_EQ(rows[0].store_id, "1");
  const QByteArray receipt = only_receipt();
  EXPECT_TRUE(testing::prints_lines(receipt, {"Customer checked in:", "JANE DOE"}));
  EXPECT_TRUE(testing::prints_barcode(receipt));
  // The birth-year field has gone; the home page's pad types into the main input again.
  EXPECT_EQ(screen->kiosk().current_focused_input, screen->kiosk().main_input);
}

// A wrong year leads to the address number, and the same lookup is repeated: with the database
// unchanged it finds nobody again.
TEST_F(PickupCodePath, WrongYearThenAddressRepeatsTheLookupAndFindsNobody) {
  QString message;
  answerer.expect("Enter Birth Year", type_on_keypad("1991"));
  answerer.expect("Enter Address Number", type_on_keypad("123"));
  answer_error(&message);
  scan("1001");
  EXPECT_EQ(message, "Customer not found. Please contact staff for assistance.");
  EXPECT_EQ(server.executed_texts().filter("YEAR(DOB)").size(), 2);
  expect_no_checkin();
}

// When the repeated lookup does find the customer (here the record's year of birth is corrected
// while the address dialog is open), the address number must begin their street address, as
// exact text.
TEST_F(PickupCodePath, RepeatedLookupComparesTheStartOfTheAddress) {
  struct Case {
    const char* typed;
    bool found;
  };
  const Case cases[] = {
      {"12", true},  // "123 Main St" begins with 12
      {"123", true},
      {"123 Main", true},
      {"123 main", false},  // case counts
      {"1234", false},
      {"23", false},
      {" 123 ", true},  // trimmed
  };
  int checked_in = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    set_birth(1001, "1989-01-02");
    QString outcome;
    answerer.expect("Enter Birth Year", type_on_keypad("1990"));
    answerer.expect("Enter Address Number", [&](QWidget* window) {
      set_birth(1001, "1990-01-02");
      ModalAnswerer::type_and_click(QString::fromUtf8(c.typed), "OK")(window);
    });
    if (c.found) {
      answer_confirmation_yes();
      answer_success(&outcome);
    } else {
      answer_error(&outcome);
    }
    scan("1001");
    if (c.found) ++checked_in;
    EXPECT_EQ(outcome, c.found ? QStringLiteral("Customer checked in: JANE DOE\nYour check-in number is %1.\n"
        "Please have a seat; the pharmacy team will call your number.")
                                     .arg(checked_in + 1)
                               : QStringLiteral("Customer not found. Please contact staff for assistance."));
    EXPECT_EQ(static_cast<int>(checkins().size()), checked_in);
  }
}

// A customer without a street address is simply not a match.
TEST_F(PickupCodePath, CustomerWithoutAnAddressIsNotFound) {
  set_birth(1002, "1979-05-05");
  QString message;
  answerer.expect("Enter Birth Year", type_on_keypad("1980"));
  answerer.expect("Enter Address Number", [&](QWidget* window) {
    set_birth(1002, "1980-05-05");
    type_on_keypad("1")(window);
  });
  answer_error(&message);
  scan("1002");
  EXPECT_EQ(message, "Customer not found. Please contact staff for assistance.");
  expect_no_checkin();
}

// A year that is not four digits ends the flow before any lookup.
TEST_F(PickupCodePath, InvalidYearIsRefused) {
  const char* const years[] = {"90", "19900", "19O0", "1990-", "١٩٩٠"};
  for (const char* year : years) {
    SCOPED_TRACE(year);
    QString message;
    answerer.expect("Enter Birth Year", ModalAnswerer::type_and_click(QString::fromUtf8(year), "OK"));
    answer_error(&message);
    scan("1001");
    EXPECT_EQ(message, "Invalid birth year. Please enter a 4-digit year.");
  }
  EXPECT_TRUE(server.events("connect").empty());
  expect_no_checkin();
}

// Pickup codes of any shape reach the database only as a parameter and find nobody.
TEST_F(PickupCodePath, OddCodesFindNobody) {
  const char* const codes[] = {"1001' OR '1'='1", "ABC%", "", "9999999999999999999999999"};
  for (const char* code : codes) {
    SCOPED_TRACE(code);
    answerer.expect("Enter Birth Year", type_on_keypad("1990"));
    answerer.expect("Enter Address Number", ModalAnswerer::reject());
    scan(QString::fromUtf8(code));
  }
  EXPECT_EQ(server.query_value(own_store, "SELECT COUNT(*) FROM PATIENT"), 2);
  expect_no_checkin();
}

}  // namespace
}  // namespace kiosk::testing
