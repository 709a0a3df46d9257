// The right person, every time, through the real window with key events delivered as the window
// system delivers them: a scanner's burst over another customer's open window ends that
// customer's flow and starts the new one; a person's slow typing still reaches each dialog; twins
// are told apart by their first name or sent to the staff; names from the database are shown as
// text on the confirmation, in the success box and on the printed receipt.
#include "e2e/kiosk_end_to_end.h"

#include "checkin/patient.h"
#include "screen/modal_windows.h"
#include "screen/scan_recogniser.h"
#include "screen/wait_indicator.h"
#include "shell/font_registration.h"
#include "shell/shown_text.h"
#include "support/printed_receipt.h"
#include "support/receipt_font.h"
#include "support/window_keys.h"

#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <functional>

namespace kiosk::testing {
namespace {

constexpr int kFlowLimitMs = 30000;  // a watchdog only
// A person's pace at the keyboard, well above the gap of a scan.
constexpr int kPersonKeyMs = 3 * kScanKeyGapMs;
// Between one customer's entry and the next, by the keys' time stamps.
constexpr int kBetweenEntriesMs = 1000;

// Keys as the window system delivers them to `window`: a scanner's, one right after the other
// by their time stamps however busy the machine, capitals with Shift, then Return.
void scanner_types(QWidget* window, const QString& text) {
  QWindow* handle = window->windowHandle();
  ASSERT_NE(handle, nullptr);
  WindowKeys keys(handle);
  keys.pause(kBetweenEntriesMs);
  keys.type(text, WindowKeys::kScannerGapMs);
  keys.enter();
}

// A person's: a pause before every key, the Return included; a tab character is the Tab key.
void person_types(QWidget* window, const QString& text) {
  QWindow* handle = window->windowHandle();
  ASSERT_NE(handle, nullptr);
  for (QChar c : text) {
    QTest::qWait(kPersonKeyMs);
    if (c == u'\t') {
      QTest::keyClick(handle, Qt::Key_Tab);
    } else {
      QTest::keyClick(handle, c.toLatin1(), c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
    }
  }
  QTest::qWait(kPersonKeyMs);
  QTest::keyClick(handle, Qt::Key_Return);
}

ModalAnswerer::Action a_person_types(const char* text) {
  return [text](QWidget* window) { person_types(window, QString::fromLatin1(text)); };
}

class RightPerson : public KioskEndToEnd {
 protected:
  // The kiosk's own faces, as it registers them at start-up: where the platform knows no system
  // font (Qt's offscreen platform on Windows) every letter would be drawn as a wider box, and a
  // long name measured in those boxes.
  static void SetUpTestSuite() { register_kiosk_fonts(testing::receipt_font_path()); }

  CheckInKiosk& kiosk() { return screen->kiosk(); }

  // Waits until every answer is used and the flows (a scan's included) have ended.
  void wait_for_the_flows() {
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return answerer.all_used() && kiosk().modal_windows->empty() && !kiosk().modal_windows->action_running();
        },
        kFlowLimitMs));
    QTest::qWait(2 * kScanKeyGapMs);
  }

  std::vector<std::int64_t> checked_in() const {
    std::vector<std::int64_t> numbers;
    for (const CheckinRow& row : checkins()) numbers.push_back(row.patient_no.toLongLong());
    return numbers;
  }

  // Nothing the first customer (JANE DOE, 01/02/1990) saw is on screen any more.
  static void expect_nothing_of_the_first_customer() {
    for (const QString& text : visible_texts()) {
      for (const char* personal : {"JANE", "DOE", "01/02/1990"}) {
        EXPECT_FALSE(text.contains(QLatin1String(personal))) << text.toStdString();
      }
    }
  }

  // The second customer, ROB NOADDRESS, confirms and is checked in.
  void answer_the_second_customer() {
    answerer.expect("Confirm Customer Information", [](QWidget* window) {
      expect_nothing_of_the_first_customer();
      auto* details = window->findChild<QLabel*>(QStringLiteral("PatientDetails"));
      ASSERT_NE(details, nullptr);
      EXPECT_TRUE(details->text().contains(QStringLiteral("ROB NOADDRESS")));
      ModalAnswerer::click_button("Yes")(window);
    });
  }
};

// A scan over each kind of window the first customer left open: none of its keys reaches that
// window, its Enter presses nothing, the first customer's flow ends as the walk-away reset ends
// it, and the second customer's flow starts from the home page.
TEST_F(RightPerson, AScanOverAnOpenWindowStartsTheNextCustomersFlow) {
  add_twins();
  struct Case {
    const char* label;
    const char* first_entry;
    std::function<void()> arrange;  // the first customer's answers up to the window
    std::vector<std::int64_t> recorded;
  };
  const auto scan_over = [](QWidget* window) { scanner_types(window, QStringLiteral("1-1002")); };
  const Case cases[] = {
      {"the confirmation", "1-1001",
       [&] { answerer.expect("Confirm Customer Information", scan_over); }, {1002}},
      {"the phone dialog", "01021990", [&] { answerer.expect("Enter Phone Number", scan_over); },
       {1002}},
      {"the birth-year dialog", "1001", [&] { answerer.expect("Enter Birth Year", scan_over); }, {1002}},
      {"the new-customer question", "01021990",
       [&] {
         answerer.expect("Enter Phone Number", type_on_keypad("0000"));
         answerer.expect("New Customer?", scan_over);
       },
       {1002}},
      {"a twin's first-name dialog", "04042001",
       [&] {
         answerer.expect("Enter Phone Number", type_on_keypad("4444"));
         answerer.expect("Enter First Name", [scan_over](QWidget* window) {
           click_keys(window, {"A", "N"});
           scan_over(window);
         });
       },
       {1002}},
      {"the registration", "04041980",
       [&] {
         answerer.expect("Enter Phone Number", type_on_keypad("0000"));
         answerer.expect("New Customer?", ModalAnswerer::click_button("Yes"));
         answerer.expect("New Customer Information", [scan_over](QWidget* window) {
           click_keys(window, {"J", "A", "N", "E"});
           scan_over(window);
         });
       },
       {1002}},
      {"the notice over the confirmation", "1-1001",
       [&] {
         kiosk().set_idle_durations({60000, 150, 10000});
         answerer.expect("Confirm Customer Information", ModalAnswerer::leave_open());
         answerer.expect("Are you still there?", scan_over);
       },
       {1002}},
      {"the error box", "1-9999", [&] { answerer.expect("Error", scan_over); }, {1002}},
      {"the success box while the network printer prints", "1-1001",
       [&] {
         answerer.expect("Confirm Customer Information", ModalAnswerer::click_button("Yes"));
         answerer.expect("Success", scan_over);
       },
       {1001, 1002}},  // the first customer's receipt still prints
      {"the success box before the on-screen receipt", "1-1001",
       [&] {
         kiosk().printer_target.ip = QStringLiteral("virtual");
         answerer.expect("Confirm Customer Information", ModalAnswerer::click_button("Yes"));
         answerer.expect("Success", scan_over);
       },
       {1001, 1002}},  // the first customer had confirmed: their record stays
  };
  int case_number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    server.exec(checkin_db, "DELETE FROM patient_checkins");
    kiosk().printer_target.ip = printer.ip();
    c.arrange();
    answer_the_second_customer();
    QString success;
    answer_success(&success);
    if (kiosk().printer_target.ip == QLatin1String("virtual")) {
      answerer.expect("Virtual Printer Output", [](QWidget* window) {
        const QString receipt = window->findChild<QTextEdit*>()->toPlainText();
        EXPECT_TRUE(receipt.contains(QStringLiteral("ROB NOADDRESS"))) << receipt.toStdString();
        ModalAnswerer::click_button("Close")(window);
      });
    }
    scan(QString::fromLatin1(c.first_entry));
    wait_for_the_flows();
    EXPECT_TRUE(success.startsWith(QStringLiteral("Customer checked in: ROB NOADDRESS"))) << success.toStdString();
    EXPECT_EQ(checked_in(), c.recorded);
    EXPECT_TRUE(log.contains_prefix("INFO - A scan ended the open customer's flow: "));
    EXPECT_FALSE(log.contains_prefix("INFO - Displaying error message: "));  // no "Check-in cancelled" box
    EXPECT_EQ(kiosk().current_language, QStringLiteral("en"));
    EXPECT_EQ(QApplication::focusWidget(), kiosk().main_input.data());
    log.clear();
    ++case_number;
  }
  EXPECT_EQ(case_number, 10);
  // Every customer who confirmed while the network printer was set got their receipt: the nine
  // second customers and the first one whose success box the scan closed.
  EXPECT_TRUE(printer.wait_for_connections(10));
  // Never the first customer's on-screen receipt: only the second one's was shown.
  EXPECT_FALSE(answerer.seen_titles().count("Virtual Printer Output") > 1);
}

// A scan over the first customer's on-screen receipt closes it at once; the second customer's
// flow starts, and their own receipt is the one shown next.
TEST_F(RightPerson, AScanOverTheOnScreenReceiptClosesIt) {
  kiosk().printer_target.ip = QStringLiteral("virtual");
  answer_confirmation_yes();
  answerer.expect("Success", ModalAnswerer::accept());
  answerer.expect("Virtual Printer Output", [](QWidget* window) {
    EXPECT_TRUE(window->findChild<QTextEdit*>()->toPlainText().contains(QStringLiteral("JANE")));
    scanner_types(window, QStringLiteral("1-1002"));
  });
  answer_the_second_customer();
  answerer.expect("Success", ModalAnswerer::accept());
  QString second_receipt;
  answerer.expect("Virtual Printer Output", [&second_receipt](QWidget* window) {
    expect_nothing_of_the_first_customer();
    second_receipt = window->findChild<QTextEdit*>()->toPlainText();
    ModalAnswerer::click_button("Close")(window);
  });
  scan("1-1001");
  wait_for_the_flows();
  EXPECT_TRUE(second_receipt.contains(QStringLiteral("ROB NOADDRESS"))) << second_receipt.toStdString();
  EXPECT_EQ(checked_in(), (std::vector<std::int64_t>{1001, 1002}));
  EXPECT_TRUE(log.contains_prefix("INFO - A scan ended the open customer's flow: 1 open window(s)"));
}

// A scan while the screen waits for the first customer's look-up: its keys reach nothing, the
// first customer's confirmation never opens, and the second customer's flow starts once the
// look-up has returned.
TEST_F(RightPerson, AScanWhileALookUpRunsStartsTheNextCustomersFlow) {
  server.set_latency_ms(300);  // each round trip: the look-up waits long enough to scan over it
  bool scanned = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &kiosk(), [&] {
    if (scanned || !kiosk().wait_indicator->isVisible()) return;
    scanned = true;
    scanner_types(&kiosk(), QStringLiteral("1-1002"));
  });
  poll.start(5);
  answer_the_second_customer();
  QString success;
  answer_success(&success);
  scan("1-1001");
  wait_for_the_flows();
  EXPECT_TRUE(scanned);
  EXPECT_TRUE(success.startsWith(QStringLiteral("Customer checked in: ROB NOADDRESS"))) << success.toStdString();
  EXPECT_EQ(checked_in(), std::vector<std::int64_t>{1002});
  EXPECT_EQ(answerer.seen_titles().count(QStringLiteral("Confirm Customer Information")), 1);
  EXPECT_TRUE(log.contains_prefix("INFO - A scan ended the open customer's flow: 0 open window(s)"));
  EXPECT_FALSE(log.contains_prefix("INFO - Displaying error message: "));
  EXPECT_EQ(QApplication::focusWidget(), kiosk().main_input.data());
}

// A scan in the current language: a customer who chose Spanish and walked off leaves the next
// one's flow in Spanish, not in the default.
TEST_F(RightPerson, TheScannedFlowStartsInTheCurrentLanguage) {
  kiosk().change_language(QStringLiteral("es"));
  answerer.expect("Confirme sus datos", [](QWidget* window) { scanner_types(window, QStringLiteral("1-1002")); });
  answerer.expect("Confirme sus datos", ModalAnswerer::click_button("No"));
  answerer.expect("Error", ModalAnswerer::accept());
  scan("1-1001");
  wait_for_the_flows();
  EXPECT_EQ(kiosk().current_language, QStringLiteral("es"));
  expect_no_checkin();
}

// A person typing on a keyboard, slowly and ending in Return, still reaches every dialog that
// has the focus: the digits or the name go into its field and Return presses its default button,
// the confirmation's Yes and the new-customer question's No included.
TEST_F(RightPerson, APersonsTypingStillReachesEveryDialog) {
  add_twins();
  struct Case {
    const char* label;
    const char* entry;
    std::vector<std::pair<const char*, ModalAnswerer::Action>> windows;  // in the order they open
    std::int64_t checked_in;
    const char* success;
  };
  const char* const jane = "Customer checked in: JANE DOE\n";
  const Case cases[] = {
      {"the phone digits", "01021990",
       {{"Enter Phone Number", a_person_types("1234")}, {"Confirm Customer Information", a_person_types("")}},
       1001, jane},
      {"the birth year", "1001",
       {{"Enter Birth Year", a_person_types("1990")}, {"Confirm Customer Information", a_person_types("")}},
       1001, jane},
      {"the house number after No by Return", "01021990",
       {{"Enter Phone Number", a_person_types("0000")},
        {"New Customer?", a_person_types("")},
        {"Enter Address Number", a_person_types("123")},
        {"Confirm Customer Information", a_person_types("")}},
       1001, jane},
      {"the first name of a twin", "04042001",
       {{"Enter Phone Number", a_person_types("4444")},
        {"Enter First Name", a_person_types("ANA")},
        {"Confirm Customer Information", a_person_types("")}},
       1003, "Customer checked in: ANA TWIN\n"},
      {"a new customer's names and phone", "07071977",
       {{"Enter Phone Number", a_person_types("0000")},
        {"New Customer?", ModalAnswerer::click_button("Yes")},
        {"New Customer Information", a_person_types("ANN\tLEE\t5550104321")}},
       0, "New customer checked in: ANN LEE\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    server.exec(checkin_db, "DELETE FROM patient_checkins");
    for (const auto& [title, action] : c.windows) answerer.expect(title, action);
    QString success;
    answer_success(&success);
    scan(QString::fromLatin1(c.entry));
    wait_for_the_flows();
    EXPECT_TRUE(success.startsWith(QString::fromLatin1(c.success))) << success.toStdString();
    EXPECT_EQ(checked_in(), std::vector<std::int64_t>{c.checked_in});
    EXPECT_FALSE(log.contains_prefix("INFO - A scan ended"));
  }
}

// Twins on one household phone and address: the kiosk shows no name, asks for the first name
// on the on-screen keyboard, and goes on only with the one customer it names, without regard to
// case or accents; a name that matches neither, or both, sends the customer to the staff and
// nothing is written. The log says how many matched, and nothing personal.
TEST_F(RightPerson, TwinsAreToldApartByTheirFirstName) {
  server.exec(own_store, R"sql(
    INSERT INTO PATIENT (PATIENTNO, FNAME, LNAME, DOB, PHONE, ADDRSTR) VALUES
      (1003, 'ANA', 'TWIN', '2001-04-04 00:00:00.000', '555-010-4444', '7 Elm St'),
      (1004, 'JOSÉ', 'TWIN', '2001-04-04 00:00:00.000', '555-010-4444', '7 Elm St'),
      (1005, 'SAM', 'SAME', '2003-03-03 00:00:00.000', '555-010-5555', '8 Oak St'),
      (1006, 'Sam', 'SAME', '2003-03-03 00:00:00.000', '555-010-5555', '8 Oak St');
  )sql");
  struct Case {
    const char* label;
    const char* dob;
    bool by_house_number;
    QStringList keys;           // the first name, on the on-screen keyboard
    std::int64_t checked_in;    // 0: sent to the staff
    const char* outcome_line;
  };
  const Case cases[] = {
      {"phone digits, the first twin", "04042001", false, {"A", "N", "A"}, 1003,
       "INFO - The first name matches 1 of the 2 customers found"},
      {"phone digits, the second twin without the accent", "04042001", false, {"J", "O", "S", "E"}, 1004,
       "INFO - The first name matches 1 of the 2 customers found"},
      {"house number, the second twin with it", "04042001", true, {"J", "O", "S", "É"}, 1004,
       "INFO - The first name matches 1 of the 2 customers found"},
      {"a name of neither", "04042001", false, {"M", "A", "R", "Y"}, 0,
       "WARNING - The first name matches 0 of the 2 customers found: sent to the staff"},
      {"a name of both", "03032003", true, {"S", "A", "M"}, 0,
       "WARNING - The first name matches 2 of the 2 customers found: sent to the staff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    server.exec(checkin_db, "DELETE FROM patient_checkins");
    log.clear();
    if (c.by_house_number) {
      answerer.expect("Enter Phone Number", type_on_keypad("0000"));
      answerer.expect("New Customer?", ModalAnswerer::click_button("No"));
      answerer.expect("Enter Address Number", type_on_keypad(c.dob[1] == '4' ? "7" : "8"));
    } else {
      answerer.expect("Enter Phone Number", type_on_keypad(c.dob[1] == '4' ? "4444" : "5555"));
    }
    answerer.expect("Enter First Name", [&c](QWidget* window) {
      for (const QString& text : visible_texts()) {
        for (const char* name : {"ANA", "JOSÉ", "TWIN", "SAM"}) {
          EXPECT_FALSE(text.contains(QString::fromUtf8(name), Qt::CaseInsensitive)) << text.toStdString();
        }
      }
      click_keys(window, c.keys);
      ModalAnswerer::click_button("OK")(window);
    });
    QString outcome;
    if (c.checked_in != 0) {
      answer_confirmation_yes();
      answer_success(&outcome);
    } else {
      answer_error(&outcome);
    }
    scan(QString::fromLatin1(c.dob));
    wait_for_the_flows();
    if (c.checked_in != 0) {
      EXPECT_EQ(checked_in(), std::vector<std::int64_t>{c.checked_in});
    } else {
      EXPECT_EQ(outcome, QStringLiteral("We could not confirm who you are. Please see the pharmacy staff."));
      EXPECT_TRUE(checkins().empty());
    }
    const QString proofs = c.by_house_number ? "house number" : "phone digits";
    EXPECT_TRUE(log.contains("WARNING - 2 customers match the date of birth and " + proofs +
                             ": asking for the first name"))
        << log.lines().join("\n").toStdString();
    EXPECT_TRUE(log.contains(QString::fromLatin1(c.outcome_line))) << log.lines().join("\n").toStdString();
  }
}

// More customers than the look-up reads match: nobody is asked to choose among a part of them.
TEST_F(RightPerson, MoreThanTwoMatchesGoStraightToTheStaff) {
  server.exec(own_store, R"sql(
    INSERT INTO PATIENT (PATIENTNO, FNAME, LNAME, DOB, PHONE) VALUES
      (1011, 'KIM', 'THREE', '2002-02-02 00:00:00.000', '555-010-3131'),
      (1012, 'LEE', 'THREE', '2002-02-02 00:00:00.000', '555-010-3131'),
      (1013, 'MAX', 'THREE', '2002-02-02 00:00:00.000', '555-010-3131');
  )sql");
  QString message;
  answerer.expect("Enter Phone Number", type_on_keypad("3131"));
  answer_error(&message);
  scan("02022002");
  wait_for_the_flows();
  EXPECT_EQ(message, QStringLiteral("We could not confirm who you are. Please see the pharmacy staff."));
  EXPECT_TRUE(log.contains("WARNING - 3 or more customers match the date of birth and phone digits: sent to the staff"));
  expect_no_checkin();
}

// Names from the database that hold markup, direction controls, stacked marks or fifty letters
// are shown as plain text that cannot turn the kiosk's own words around: on the confirmation, in
// the success box and on the printed receipt.
TEST_F(RightPerson, HostileNamesAreShownAsText) {
  const QString acute(QChar(0x0301));
  struct Case {
    const char* label;
    QString first;
    QString last;
  };
  const Case cases[] = {
      {"markup", "<b>Ana</b>", "<i>Rivera</i>"},
      {"right-to-left override", QString::fromUtf8("Ana\u202E"), "Rivera"},
      {"isolates", QString::fromUtf8("A\u2066n\u2067a\u2068"), QString::fromUtf8("Ri\u2069vera")},
      {"stacked marks", "Ana" + acute.repeated(12), "Rivera"},
      {"fifty letters", QString(50, u'W'), QString(50, u'M')},
  };
  std::int64_t number = 1100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ++number;
    server.exec(own_store, QStringLiteral("INSERT INTO PATIENT (PATIENTNO, FNAME, LNAME, DOB) VALUES "
                                          "(%1, '%2', '%3', '1970-05-01 00:00:00.000')")
                               .arg(number)
                               .arg(c.first, c.last));
    const QString shown_name = shown_text(c.first) + QLatin1Char(' ') + shown_text(c.last);
    answerer.expect("Confirm Customer Information", [&](QWidget* window) {
      auto* details = window->findChild<QLabel*>(QStringLiteral("PatientDetails"));
      ASSERT_NE(details, nullptr);
      EXPECT_EQ(details->textFormat(), Qt::PlainText);
      EXPECT_TRUE(details->text().contains(QStringLiteral(": ") + shown_name + QLatin1Char('\n')));
      EXPECT_TRUE(details->text().contains(QStringLiteral("Date of Birth: 05/01/1970")));
      ModalAnswerer::click_button("Yes")(window);
    });
    answerer.expect("Success", [&](QWidget* window) {
      auto* box = qobject_cast<QMessageBox*>(window);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->textFormat(), Qt::PlainText);
      EXPECT_TRUE(box->text().startsWith(QStringLiteral("Customer checked in: ") + shown_name + QLatin1Char('\n')));
      box->accept();
    });
    const int printed_before = static_cast<int>(printer.connections().size());
    scan(QStringLiteral("1-%1").arg(number));
    wait_for_the_flows();
    ASSERT_TRUE(printer.wait_for_connections(printed_before + 1));
    EXPECT_TRUE(testing::prints_lines(printer.connections().back().bytes, {shown_name}));
    for (const QChar control : {QChar(0x202E), QChar(0x2066), QChar(0x2069)}) {
      EXPECT_FALSE(shown_name.contains(control));
    }
  }
}

}  // namespace
}  // namespace kiosk::testing
