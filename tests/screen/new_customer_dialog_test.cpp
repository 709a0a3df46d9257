// The new-customer dialog of the real kiosk screen, short of the check-in itself (tests/e2e): its
// fields, the on-screen keyboard typing at the cursor, the target following the focus, the Enter
// chain, the OK check and cancellation.
#include "screen/registration_flow.h"
#include "screen/checkin_kiosk.h"
#include "support/kiosk_under_test.h"
#include "support/log_capture.h"
#include "support/modal_answerer.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace kiosk {
namespace {

using testing::click_keys;
using testing::find_button;
using testing::find_field;
using testing::FlowWatchdog;
using testing::KioskUnderTest;
using testing::LogCapture;
using testing::ModalAnswerer;
using testing::record_text_and_accept;

class NewCustomerDialog : public ::testing::Test {
 protected:
  // Opens the dialog, runs `inside` while it is open, then cancels it (unless `inside` closed it)
  // and checks the cancellation message.
  void with_open_dialog(const std::function<void(QWidget*)>& inside) {
    QString cancelled;
    answerer.expect(screen->translate("New Customer Information"), [&](QWidget* window) {
      inside(window);
      if (window->isVisible()) ModalAnswerer::click_button(screen->translate("Cancel"))(window);
    });
    answerer.expect("Error", record_text_and_accept(&cancelled));
    RegistrationFlow(screen.kiosk()).get_new_patient_info("01/02/1990");
    EXPECT_EQ(cancelled, screen->translate("New customer registration cancelled.") + "\n" +
                             screen->translate("To check in, please start again, or see the pharmacy staff."));
    EXPECT_TRUE(answerer.all_used());
  }

  KioskUnderTest screen;
  ModalAnswerer answerer;
  FlowWatchdog watchdog;
  LogCapture log;
};

TEST_F(NewCustomerDialog, HasThreeFieldsAndTheKeyboard) {
  with_open_dialog([&](QWidget* window) {
    const QList<QLineEdit*> fields = window->findChildren<QLineEdit*>();
    ASSERT_EQ(fields.size(), 3);
    const char* const placeholders[] = {"First Name", "Last Name", "Phone Number"};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(fields[i]->placeholderText(), placeholders[i]);
      EXPECT_EQ(fields[i]->styleSheet(), "QLineEdit { background-color: white; }");
    }
    EXPECT_EQ(QApplication::focusWidget(), fields[0]);
    EXPECT_EQ(screen->current_focused_input, fields[0]);

    QString letters;
    for (QPushButton* key : window->findChildren<QPushButton*>()) {
      if (key->size() == QSize(52, 52)) letters += key->text();
    }
    // Capitals only, row by row, with what Spanish and hyphenated names need.
    EXPECT_EQ(letters, QString::fromUtf8("1234567890QWERTYUIOPASDFGHJKLÑZXCVBNM'-ÁÉÍÓÚÜ"));
    EXPECT_NE(find_button(window, "Space"), nullptr);
    EXPECT_NE(find_button(window, "Backspace"), nullptr);
    QPushButton* ok = find_button(window, "OK");
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isDefault());
  });
  // Closed and gone: the pad types into the main input again.
  EXPECT_EQ(screen->current_focused_input, screen->main_input);
  EXPECT_TRUE(screen->findChildren<QDialog*>().isEmpty());
}

// The keys insert at the target's cursor; Backspace removes the character before the cursor.
TEST_F(NewCustomerDialog, KeyboardTypesAtTheCursor) {
  struct Case {
    const char* language;
    const char* start;
    int cursor;
    QStringList keys;
    const char* want;
    int want_cursor;
  };
  const Case cases[] = {
      {"en", "", 0, {"J", "O"}, "JO", 2},
      {"en", "AC", 1, {"B"}, "ABC", 2},
      {"en", "ABC", 0, {"Backspace"}, "ABC", 0},  // at the start nothing changes
      {"en", "ABC", 2, {"Backspace"}, "AC", 1},   // the one before the cursor, not the last
      {"en", "", 0, {"Backspace"}, "", 0},
      {"en", "A\xF0\x9F\x98\x80" "B", 3, {"Backspace"}, "AB", 1},  // a surrogate pair is one character
      {"en", "AB", 1, {"Space"}, "A B", 2},
      {"en", "MARY", 4, {"Space", "A", "N", "N"}, "MARY ANN", 8},
      {"en", "55", 0, {"1"}, "155", 1},
      {"es", "ABC", 3, {"Retroceso", "Espacio"}, "AB ", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " '" + c.start + "' " + c.keys.join(",").toStdString());
    if (screen->current_language != c.language) screen->change_language(c.language);
    with_open_dialog([&](QWidget* window) {
      QLineEdit* first = find_field(window);
      first->setText(c.start);
      first->setCursorPosition(c.cursor);
      click_keys(window, c.keys);
      EXPECT_EQ(first->text(), c.want);
      EXPECT_EQ(first->cursorPosition(), c.want_cursor);
      EXPECT_EQ(QApplication::focusWidget(), first);
    });
  }
}

// The keyboard types into whichever field last gained the focus.
// Names as customers write them, on the on-screen keyboard.
TEST_F(NewCustomerDialog, KeyboardTypesSpanishAndHyphenatedNames) {
  for (const char* name : {"NUÑEZ", "O'BRIEN", "GARCÍA-LÓPEZ", "MÜLLER", "ÁÉÍÓÚ"}) {
    SCOPED_TRACE(name);
    with_open_dialog([&](QWidget* window) {
      QStringList keys;
      for (QChar c : QString::fromUtf8(name)) keys << QString(c);
      click_keys(window, keys);
      EXPECT_EQ(find_field(window)->text(), QString::fromUtf8(name));
    });
  }
}

// No field takes more than its column holds, from either keyboard, and the counter beside it
// shows how much is left; a name at the limit is still accepted whole.
TEST_F(NewCustomerDialog, FieldsStopAtWhatTheRecordHolds) {
  struct Case {
    const char* placeholder;
    QString typed;
    QString want;
    const char* counter;
  };
  const QString fifty_two(52, u'A');
  const Case cases[] = {
      {"First Name", fifty_two, fifty_two.left(50), "50 / 50"},
      {"Last Name", fifty_two, fifty_two.left(50), "50 / 50"},
      {"Phone Number", "(555) 010-12345", "(555) 010-1234", "10 / 10"},  // an eleventh digit is refused
      {"Phone Number", "1 555 010 12345", "1 555 010 1234", "11 / 11"},  // unless the first is the 1
      {"Phone Number", "555-ABC", "555-", "3 / 10"},                    // letters are no phone number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.placeholder) + " " + c.typed.toStdString());
    with_open_dialog([&](QWidget* window) {
      QLineEdit* field = find_field(window, c.placeholder);
      ASSERT_NE(field, nullptr);
      field->setFocus();
      QTest::keyClicks(field, c.typed);  // the real keyboard
      EXPECT_EQ(field->text(), c.want);
      field->clear();
      QStringList keys;
      for (QChar ch : c.typed) keys << (ch == u' ' ? screen->translate("Space") : QString(ch));
      keys.removeAll(QStringLiteral("("));
      keys.removeAll(QStringLiteral(")"));
      if (keys.size() == c.typed.size()) {  // only what the on-screen keyboard has keys for
        click_keys(window, keys);
        EXPECT_EQ(field->text(), c.want);
      } else {
        field->setText(c.want);
      }
      bool shown = false;
      for (QLabel* label : window->findChildren<QLabel*>(QStringLiteral("FieldLimitCounter"))) {
        shown = shown || label->text() == QString::fromLatin1(c.counter);
      }
      EXPECT_TRUE(shown) << c.counter;
    });
  }
}

TEST_F(NewCustomerDialog, TargetFollowsTheFocus) {
  with_open_dialog([&](QWidget* window) {
    QLineEdit* first = find_field(window, "First Name");
    QLineEdit* last = find_field(window, "Last Name");
    QLineEdit* phone = find_field(window, "Phone Number");
    click_keys(window, {"A"});
    phone->setFocus();
    EXPECT_EQ(screen->current_focused_input, phone);
    click_keys(window, {"5", "5"});
    last->setFocus();
    click_keys(window, {"B"});
    EXPECT_EQ(first->text(), "A");
    EXPECT_EQ(last->text(), "B");
    EXPECT_EQ(phone->text(), "55");
  });
}

// Enter in first name and last name moves the target on, then runs the OK check; the dialog stays
// open with its texts after each message.
TEST_F(NewCustomerDialog, EnterMovesOnAndRunsTheCheck) {
  QString first_message;
  QString second_message;
  answerer.expect("New Customer Information", [&](QWidget* window) {
    QLineEdit* first = find_field(window, "First Name");
    QLineEdit* last = find_field(window, "Last Name");
    QLineEdit* phone = find_field(window, "Phone Number");
    first->setText("JANE");
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_EQ(screen->current_focused_input, last);
    last->setText("DOE");
    QTest::keyClick(last, Qt::Key_Return);
    EXPECT_EQ(screen->current_focused_input, phone);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(first->text(), "JANE");
    EXPECT_EQ(last->text(), "DOE");
    ModalAnswerer::click_button("Cancel")(window);
  });
  answerer.expect("Error", record_text_and_accept(&first_message));
  answerer.expect("Error", record_text_and_accept(&second_message));
  answerer.expect("Error", ModalAnswerer::accept());
  RegistrationFlow(screen.kiosk()).get_new_patient_info("01/02/1990");
  EXPECT_EQ(first_message, "Please enter both first and last name.");
  EXPECT_EQ(second_message, "Please enter a valid 10-digit phone number.");
  EXPECT_TRUE(answerer.all_used());
}

// The OK check on its own: names must not be blank, the phone must give ten digits.
TEST_F(NewCustomerDialog, OkCheckAcceptsOnlyNamesAndTenDigits) {
  struct Case {
    const char* first;
    const char* last;
    const char* phone;
    const char* message;  // nullptr: accepted
  };
  const char* const names = "Please enter both first and last name.";
  const char* const phone = "Please enter a valid 10-digit phone number.";
  const Case cases[] = {
      {"JANE", "DOE", "5551234567", nullptr},
      {"JANE", "DOE", "(555) 123-4567", nullptr},
      {" JANE ", " DOE ", " 555 123 4567 ", nullptr},
      {"JANE", "DOE", "15551234567", nullptr},
      {"JANE", "DOE", "25551234567", phone},
      {"JANE", "DOE", "5551234", phone},
      {"JANE", "DOE", "", phone},
      {"JANE", "DOE", "PHONE", phone},
      {"   ", "DOE", "5551234567", names},
      {"JANE", "", "5551234567", names},
      {"", "", "", names},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + "|" + c.last + "|" + c.phone);
    QDialog dialog(&screen.kiosk());
    QList<QLineEdit*> fields;
    for (const char* text : {c.first, c.last, c.phone}) fields << new QLineEdit(QString::fromUtf8(text), &dialog);
    QString message;
    if (c.message != nullptr) answerer.expect("Error", record_text_and_accept(&message));
    RegistrationFlow(screen.kiosk()).validate_and_accept(&dialog, fields);
    EXPECT_EQ(dialog.result() == QDialog::Accepted, c.message == nullptr);
    EXPECT_EQ(message, c.message ? c.message : "");
    EXPECT_TRUE(answerer.all_used());
  }
}

}  // namespace
}  // namespace kiosk
