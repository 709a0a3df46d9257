// What the log keeps of a customer, through the real kiosk screen: after a whole visit on each
// path (and the ways a visit ends without a record), no line names the customer, their date of
// birth in any form, their birth year, phone digits or house number; the patient number stays, so
// that the staff can still trace the visit.
#include "e2e/kiosk_end_to_end.h"

#include <QRegularExpression>
#include <QTest>

#include <functional>

namespace kiosk::testing {
namespace {

using LogPrivacy = KioskEndToEnd;

// The lines of `lines` that hold `token` as a whole word or number (so that a port or a count
// that merely contains the same digits is not taken for it).
QStringList lines_holding(const QStringList& lines, const QString& token) {
  const QRegularExpression whole(QStringLiteral("(?<![\\p{L}\\p{N}])") + QRegularExpression::escape(token) +
                                     QStringLiteral("(?![\\p{L}\\p{N}])"),
                                 QRegularExpression::CaseInsensitiveOption);
  return lines.filter(whole);
}

TEST_F(LogPrivacy, NoLineOfAVisitCarriesWhatIdentifiesTheCustomer) {
  struct Case {
    const char* label;
    std::function<void()> arrange;  // the answers to the visit's windows
    const char* entry;              // what the customer scans or types on the home page
    QStringList personal;           // what must not reach the log
    int recorded;                   // check-in records the visit writes
    const char* traced;             // a line that still traces the visit, or nullptr
  };
  const QStringList jane = {"JANE", "DOE", "01/02/1990", "1990-01-02", "01021990", "1990"};
  const Case cases[] = {
      {"a barcode",
       [&] {
         answer_confirmation_yes();
         answerer.expect("Success", ModalAnswerer::accept());
       },
       "1-1001", jane, 1, "INFO - Check-in record inserted: 1001, J., D., kiosk checkin"},
      {"a pickup code and the birth year",
       [&] {
         answerer.expect("Enter Birth Year", type_on_keypad("1990"));
         answer_confirmation_yes();
         answerer.expect("Success", ModalAnswerer::accept());
       },
       "1001", jane, 1, "INFO - Check-in record inserted: 1001, J., D., kiosk checkin"},
      {"a pickup code, a wrong year and a house number that finds nobody",
       [&] {
         answerer.expect("Enter Birth Year", type_on_keypad("1991"));
         answerer.expect("Enter Address Number", type_on_keypad("123"));
         answerer.expect("Error", ModalAnswerer::accept());
       },
       "1001", {"1991", "123"}, 0, "INFO - Customer not found: 1001, ****"},
      {"a date of birth and phone digits",
       [&] {
         answerer.expect("Enter Phone Number", type_on_keypad("1234"));
         answer_confirmation_yes();
         answerer.expect("Success", ModalAnswerer::accept());
       },
       "01021990", jane + QStringList{"1234"}, 1, "INFO - Check-in record inserted: 1001, J., D., kiosk checkin"},
      {"a date of birth, digits that find nobody, then the house number",
       [&] {
         answerer.expect("Enter Phone Number", type_on_keypad("4567"));
         answerer.expect("New Customer?", ModalAnswerer::click_button("No"));
         answerer.expect("Enter Address Number", type_on_keypad("123"));
         answer_confirmation_yes();
         answerer.expect("Success", ModalAnswerer::accept());
       },
       "01021990", jane + QStringList{"4567", "123"}, 1,
       "INFO - Check-in record inserted: 1001, J., D., kiosk checkin"},
      {"a new customer's registration",
       [&] {
         answerer.expect("Enter Phone Number", type_on_keypad("4321"));
         answerer.expect("New Customer?", ModalAnswerer::click_button("Yes"));
         answerer.expect("New Customer Information", [](QWidget* window) {
           click_keys(window, {"A", "N", "N"});
           QTest::mouseClick(find_field(window, "Last Name"), Qt::LeftButton);
           click_keys(window, {"L", "E", "E"});
           QTest::mouseClick(find_field(window, "Phone Number"), Qt::LeftButton);
           click_keys(window, {"5", "5", "5", "0", "1", "0", "4", "3", "2", "1"});
           ModalAnswerer::click_button("OK")(window);
         });
         answerer.expect("Success", ModalAnswerer::accept());
       },
       "07071977", {"ANN", "LEE", "07071977", "07/07/1977", "1977", "4321", "5550104321"}, 1,
       "INFO - Check-in record inserted: NEW, A., L., new customer kiosk checkin"},
      {"a confirmation answered No",
       [&] {
         answerer.expect("Enter Phone Number", type_on_keypad("1234"));
         answerer.expect("Confirm Customer Information", ModalAnswerer::click_button("No"));
         answerer.expect("Error", ModalAnswerer::accept());
       },
       "01021990", jane + QStringList{"1234"}, 0,
       "INFO - Displaying error message: Check-in cancelled. Please try again or contact staff."},
      {"a date that does not exist", [&] { answerer.expect("Error", ModalAnswerer::accept()); }, "02301990",
       {"02301990", "02/30/1990"}, 0, nullptr},
  };
  int recorded = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    log.clear();
    c.arrange();
    scan(QString::fromLatin1(c.entry));
    ASSERT_TRUE(answerer.all_used()) << answerer.seen_titles().join(", ").toStdString();
    recorded += c.recorded;
    EXPECT_EQ(static_cast<int>(checkins().size()), recorded);
    const QStringList lines = log.lines();
    for (const QString& personal : c.personal) {
      EXPECT_TRUE(lines_holding(lines, personal).isEmpty())
          << personal.toStdString() << " in:\n" << lines_holding(lines, personal).join("\n").toStdString();
    }
    if (c.traced != nullptr) {
      EXPECT_TRUE(log.contains(QString::fromLatin1(c.traced))) << lines.join("\n").toStdString();
    }
  }
}

}  // namespace
}  // namespace kiosk::testing
