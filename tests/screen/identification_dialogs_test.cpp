// The identification dialogs of the real kiosk screen, up to the point where a database would be
// asked: their form, placement, keypads, validation and cancellation. The flows that reach the
// store database are covered end to end in tests/e2e.
#include "screen/barcode_flow.h"
#include "screen/confirmation_dialog.h"
#include "screen/date_of_birth_flow.h"
#include "screen/guarded_action.h"
#include "screen/pickup_code_flow.h"
#include "checkin/patient.h"
#include "shell/font_registration.h"
#include "screen/checkin_kiosk.h"
#include "support/kiosk_under_test.h"
#include "support/log_capture.h"
#include "support/modal_answerer.h"
#include "support/receipt_font.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>

namespace kiosk {
namespace {

using testing::click_keys;
using testing::find_button;
using testing::find_field;
using testing::FlowWatchdog;
using testing::inspect_then_reject;
using testing::KioskUnderTest;
using testing::LogCapture;
using testing::ModalAnswerer;
using testing::record_text_and_accept;

QPoint below_input_group(CheckInKiosk& kiosk) {
  QGroupBox* group = kiosk.input_group;
  return group->mapToGlobal(QPoint(0, 0)) + QPoint(0, group->height() + 10);
}

// The labels of a dialog keypad, row by row, as its grid holds them.
QStringList keypad_labels(QWidget* dialog, QSize* key_size) {
  QStringList labels;
  auto* grid = dialog->findChild<QGridLayout*>();
  if (grid == nullptr) return labels;
  for (int row = 0; row < grid->rowCount(); ++row) {
    for (int column = 0; column < grid->columnCount(); ++column) {
      QLayoutItem* item = grid->itemAtPosition(row, column);
      auto* key = item ? qobject_cast<QPushButton*>(item->widget()) : nullptr;
      if (key == nullptr) continue;
      labels << key->text();
      *key_size = key->size();
    }
  }
  return labels;
}

class IdentificationDialogs : public ::testing::Test {
 protected:
  // The kiosk's own faces, as it registers them at start-up: where the platform knows no system
  // font (Qt's offscreen platform on Windows) every letter and blank would be drawn as a box.
  static void SetUpTestSuite() { register_kiosk_fonts(testing::receipt_font_path()); }

  KioskUnderTest screen;
  ModalAnswerer answerer;
  FlowWatchdog watchdog;
  LogCapture log;
};

// Each number dialog: its title, placeholder, keypad order and key size, OK as default with the
// focus in the field, its place below the input group, and what it does to the number-pad target.
// Cancel ends the flow quietly and leaves the main input's text alone.
TEST_F(IdentificationDialogs, NumberDialogsHaveTheirFormAndCancelQuietly) {
  struct Case {
    const char* title;
    const char* placeholder;
    std::function<void(CheckInKiosk&)> open;
    QStringList keys;
    int key_size;
    bool targets_field;
  };
  const QStringList phone_keys = {"7", "8", "9", "4", "5", "6", "1", "2", "3", "0", "Clear", "Back"};
  const Case cases[] = {
      {"Enter Birth Year", "4-digit birth year", [](CheckInKiosk& k) { PickupCodeFlow(k).process_pickup_code("PU123"); }, phone_keys,
       60, true},
      {"Enter Phone Number", "Last 4 digits of phone number", [](CheckInKiosk& k) { DateOfBirthFlow(k).process_dob("01021990"); },
       phone_keys, 60, false},
      {"Enter Address Number", "Number in street address",
       [](CheckInKiosk& k) { DateOfBirthFlow(k).get_address_number("01/02/1990"); },
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "Clear", "Back"}, 50, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    screen->main_input->setText("typed before");
    bool inspected = false;
    answerer.expect(c.title, inspect_then_reject([&](QWidget* window) {
      inspected = true;
      QLineEdit* field = find_field(window);
      ASSERT_NE(field, nullptr);
      EXPECT_EQ(field->placeholderText(), c.placeholder);
      EXPECT_EQ(QApplication::focusWidget(), field);
      EXPECT_EQ(screen->current_focused_input == field, c.targets_field);
      QSize key_size;
      EXPECT_EQ(keypad_labels(window, &key_size), c.keys);
      EXPECT_EQ(key_size.height(), c.key_size);
      EXPECT_GE(key_size.width(), c.key_size);  // wider where a word needs air beside it
      QPushButton* ok = find_button(window, "OK");
      ASSERT_NE(ok, nullptr);
      EXPECT_TRUE(ok->isDefault());
      EXPECT_NE(find_button(window, "Cancel"), nullptr);
      EXPECT_EQ(window->pos(), below_input_group(screen.kiosk()));
    }));
    c.open(screen.kiosk());
    EXPECT_TRUE(inspected);
    EXPECT_EQ(answerer.seen_titles().last(), c.title);  // no message followed
    EXPECT_EQ(screen->main_input->text(), "typed before");
    EXPECT_EQ(screen->current_focused_input, screen->main_input);
    EXPECT_TRUE(screen->findChildren<QDialog*>().isEmpty());  // disposed of once closed
  }
  EXPECT_TRUE(answerer.unexpected_titles().isEmpty());
}

// Escape and Enter in a number dialog: Escape cancels, Enter in the field presses OK.
TEST_F(IdentificationDialogs, EnterInTheFieldPressesOkAndEscapeCancels) {
  QString message;
  answerer.expect("Enter Birth Year", ModalAnswerer::press_escape());
  PickupCodeFlow(screen.kiosk()).process_pickup_code("PU1");
  answerer.expect("Enter Birth Year", [](QWidget* window) {
    QLineEdit* field = find_field(window);
    field->setText("19");
    QTest::keyClick(field, Qt::Key_Return);
  });
  answerer.expect("Error", record_text_and_accept(&message));
  PickupCodeFlow(screen.kiosk()).process_pickup_code("PU1");
  EXPECT_EQ(message, "Invalid birth year. Please enter a 4-digit year.");
  EXPECT_EQ(answerer.seen_titles(), QStringList({"Enter Birth Year", "Enter Birth Year", "Error"}));
}

// The dialog keypad: digits are appended at the end wherever the cursor is, Back removes the last
// character, Clear empties; the words are compared in the kiosk's current language.
TEST_F(IdentificationDialogs, DialogKeypadEditsItsField) {
  struct Case {
    const char* language;
    const char* start;
    int cursor;
    QStringList keys;
    const char* want;
  };
  const Case cases[] = {
      {"en", "", 0, {"1", "9", "8", "0"}, "1980"},
      {"en", "12", 0, {"3"}, "123"},  // cursor at the start: still appended
      {"en", "", 0, {"Back"}, ""},
      {"en", "123", 1, {"Back"}, "12"},  // the last character, not the one before the cursor
      {"en", "12\xF0\x9F\x98\x80", 0, {"Back"}, "12"},  // a surrogate pair is one character
      {"en", "123", 3, {"Clear", "7"}, "7"},
      {"es", "45", 0, {"Atrás", "6"}, "46"},
      {"es", "45", 0, {"Borrar"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + c.start + " " + c.keys.join(",").toStdString());
    if (screen->current_language != c.language) screen->change_language(c.language);
    const QString title = screen->translate("Enter Phone Number");
    QString got;
    bool focus_back = false;
    answerer.expect(title, inspect_then_reject([&](QWidget* window) {
      QLineEdit* field = find_field(window);
      field->setText(c.start);
      field->setCursorPosition(c.cursor);
      click_keys(window, c.keys);
      got = field->text();
      focus_back = QApplication::focusWidget() == field;
    }));
    DateOfBirthFlow(screen.kiosk()).process_dob("01021990");
    EXPECT_EQ(got, c.want);
    EXPECT_TRUE(focus_back);
  }
}

// Whatever is typed as a birth year or phone digits that is not exactly four digits ends in the
// step's message, before any lookup.
TEST_F(IdentificationDialogs, BadYearsAndPhoneDigitsGetTheirMessage) {
  struct Case {
    const char* typed;
    bool valid;
  };
  const Case cases[] = {
      {"19", false},
      {"19801", false},
      {"19a0", false},
      {"    ", false},
      {"", false},
      {"١٩٨٠", false},  // Arabic-Indic digits
      {"1980\u00b2", false},
      {"'; DROP TABLE PATIENT; --", false},
      {"9999999999999999999999999999999999999999999999999999999999999999999999999999", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    QString year_message;
    QString phone_message;
    answerer.expect("Enter Birth Year", ModalAnswerer::type_and_click(QString::fromUtf8(c.typed), "OK"));
    answerer.expect("Error", record_text_and_accept(&year_message));
    PickupCodeFlow(screen.kiosk()).process_pickup_code("PU1");
    answerer.expect("Enter Phone Number", ModalAnswerer::type_and_click(QString::fromUtf8(c.typed), "OK"));
    answerer.expect("Error", record_text_and_accept(&phone_message));
    DateOfBirthFlow(screen.kiosk()).process_dob("01021990");
    EXPECT_EQ(year_message, "Invalid birth year. Please enter a 4-digit year.");
    EXPECT_EQ(phone_message, "Invalid phone number. Please enter the last 4 digits.");
  }
  EXPECT_FALSE(log.contains_prefix("INFO - Database connection"));
  EXPECT_FALSE(log.contains_prefix("ERROR - Database connection"));
  EXPECT_TRUE(answerer.unexpected_titles().isEmpty());
}

// An empty address number is refused before any lookup: it would match every address.
TEST_F(IdentificationDialogs, BlankAddressNumberIsNotFoundWithoutALookup) {
  for (const std::optional<QString>& birth_year : {std::optional<QString>(), std::optional<QString>("1980")}) {
    SCOPED_TRACE(birth_year.value_or("no year").toStdString());
    QString message;
    answerer.expect("Enter Address Number", ModalAnswerer::type_and_click("   ", "OK"));
    answerer.expect("Error", record_text_and_accept(&message));
    if (birth_year) {
      PickupCodeFlow(screen.kiosk()).get_address_number("01/02/1990", *birth_year);
    } else {
      DateOfBirthFlow(screen.kiosk()).get_address_number("01/02/1990");
    }
    EXPECT_EQ(message, "Customer not found. Please contact staff for assistance.");
  }
  EXPECT_FALSE(log.contains_prefix("ERROR - Database connection"));
  EXPECT_FALSE(log.contains_prefix("INFO - Database connection"));
}

// The store-mismatch question: filled text, question icon, No by default; No, Escape and closing
// end with the warning line only and leave the scanned text in the main input.
TEST_F(IdentificationDialogs, StoreMismatchAnsweredNoEndsWithTheWarningOnly) {
  const ModalAnswerer::Action answers[] = {ModalAnswerer::click_button("No"), ModalAnswerer::press_escape(),
                                           ModalAnswerer::reject()};
  for (const ModalAnswerer::Action& answer : answers) {
    log.clear();
    screen->main_input->setText("2-1001");
    answerer.expect("Store Mismatch", [&](QWidget* window) {
      auto* box = qobject_cast<QMessageBox*>(window);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->text(),
                "The scanned barcode is for store Harbour Test (ID: 2), but you are currently at Main Street Test "
                "(ID: 1). Are you sure you want to proceed with check-in at this location?");
      EXPECT_EQ(box->icon(), QMessageBox::Question);
      EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
      EXPECT_NE(box->button(QMessageBox::Yes), nullptr);
      answer(window);
    });
    BarcodeFlow(screen.kiosk()).process_scanned_barcode("2", "1001");
    EXPECT_EQ(answerer.seen_titles().last(), "Store Mismatch");
    EXPECT_TRUE(log.contains("WARNING - Check-in cancelled due to store mismatch. Scanned: 2, Configured: 1"));
    EXPECT_TRUE(log.contains("INFO - Processing barcode: 2-1001"));
    EXPECT_FALSE(log.contains_prefix("INFO - Database connection"));
    EXPECT_EQ(screen->main_input->text(), "2-1001");
  }
  EXPECT_TRUE(answerer.unexpected_titles().isEmpty());
}

// A scanned store the configuration does not know is named in the question as a store the kiosk
// does not know, its id said once; Yes then logs the missing key and tells the customer what else
// to do, never a bare key. A known store whose entry lacks a member a connection needs is named,
// and Yes ends the same way. Store ids compare as text: 01 is not 1.
TEST_F(IdentificationDialogs, UnconnectableScannedStoreSaysWhatToDo) {
  const QString unknown_question = QStringLiteral(
      "The scanned barcode is for a store this kiosk does not know (ID: %1), but you are currently at Main Street "
      "Test (ID: 1). Are you sure you want to proceed with check-in at this location?");
  const QString known_question = QStringLiteral(
      "The scanned barcode is for store Harbour Test (ID: 2), but you are currently at Main Street Test (ID: 1). Are "
      "you sure you want to proceed with check-in at this location?");
  const QString what_to_do = QStringLiteral(
      "This kiosk cannot look up barcodes from that store. Please type your date of birth (MMDDYYYY) or pickup code "
      "instead, or see the pharmacy staff.");
  // The kiosk copies its stores at start: this one starts with store 2 lacking its host.
  nlohmann::ordered_json without_host = testing::kiosk_test_config();
  without_host["stores"]["2"].erase("host");
  KioskUnderTest broken(without_host);
  struct Case {
    const char* store;
    KioskUnderTest* kiosk;
    QString question;
    const char* missing_key;
  };
  const Case cases[] = {
      {"9", &screen, unknown_question.arg("9"), "9"},
      {"01", &screen, unknown_question.arg("01"), "01"},
      {"2", &broken, known_question, "host"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.store);
    log.clear();
    QString question;
    QString message;
    answerer.expect("Store Mismatch", [&](QWidget* window) {
      question = qobject_cast<QMessageBox*>(window)->text();
      ModalAnswerer::click_button("Yes")(window);
    });
    answerer.expect("Error", record_text_and_accept(&message));
    BarcodeFlow(c.kiosk->kiosk()).process_scanned_barcode(c.store, "1001");
    EXPECT_EQ(question, c.question);
    EXPECT_EQ(message, what_to_do);
    EXPECT_TRUE(log.contains(
        QStringLiteral("ERROR - Unexpected error in process_scanned_barcode: '%1'").arg(c.missing_key)));
    EXPECT_TRUE(answerer.all_used());
  }
  EXPECT_TRUE(answerer.unexpected_titles().isEmpty());
}

// The barcode path's last guard, reached by what no step handles (none lets such a failure out
// today; the guard is the seam): the customer reads the apology with its next step in their
// language, never the failure's own words; the log quotes them, on one line and cut short.
TEST_F(IdentificationDialogs, AFailureNoStepHandlesEndsInTheApologyAndTheLogOnly) {
  const std::string raw = "stand-in fault\nsecond line " + std::string(2000, 'x');
  struct Case {
    const char* name;
    std::function<void()> fail;
    QString logged;  // what the error line quotes
  };
  const Case cases[] = {
      {"a long std::exception of two lines", [&raw] { throw std::runtime_error(raw); },
       QStringLiteral("stand-in fault second line ") + QString(kLoggedFailureCharacters - 27, u'x') + "..."},
      {"anything else", [] { throw 42; }, QStringLiteral("unknown failure")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    QString message;
    answerer.expect("Error", record_text_and_accept(&message));
    run_guarded(screen.kiosk(), "process_scanned_barcode", c.fail);
    EXPECT_EQ(message, "An unexpected error occurred. Please try again.");
    EXPECT_EQ(log.with_prefix("ERROR - "),
              QStringList{QStringLiteral("ERROR - Unexpected error in process_scanned_barcode: ") + c.logged});
  }
  EXPECT_TRUE(answerer.all_used());
  EXPECT_TRUE(answerer.unexpected_titles().isEmpty());
}

TEST_F(IdentificationDialogs, StoreNameComesFromTheStoresSection) {
  EXPECT_EQ(BarcodeFlow(screen.kiosk()).get_store_name("1"), "Main Street Test");
  EXPECT_EQ(BarcodeFlow(screen.kiosk()).get_store_name("2"), "Harbour Test");
  EXPECT_EQ(BarcodeFlow(screen.kiosk()).get_store_name("3"), "Unknown Store (ID: 3)");
  screen.config()["stores"]["2"].erase("store");
  EXPECT_EQ(BarcodeFlow(screen.kiosk()).get_store_name("2"), "Unknown Store (ID: 2)");
  screen.config().erase("stores");
  EXPECT_EQ(BarcodeFlow(screen.kiosk()).get_store_name("1"), "Unknown Store (ID: 1)");
}

// The new-customer question: no icon, own Yes and No of 100x40, No by default, spacing 20. Yes leads
// to the registration, anything else to the address number.
TEST_F(IdentificationDialogs, NewCustomerQuestionLeadsToRegistrationOrAddress) {
  struct Case {
    const char* name;
    ModalAnswerer::Action answer;
    const char* next;
  };
  const Case cases[] = {
      {"yes", ModalAnswerer::click_button("Yes"), "New Customer Information"},
      {"no", ModalAnswerer::click_button("No"), "Enter Address Number"},
      {"escape", ModalAnswerer::press_escape(), "Enter Address Number"},
      {"close", ModalAnswerer::reject(), "Enter Address Number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answerer.expect("New Customer?", [&](QWidget* window) {
      auto* box = qobject_cast<QMessageBox*>(window);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->text(), "Are you new to this pharmacy?");
      EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
      QPushButton* yes = find_button(box, "Yes");
      QPushButton* no = find_button(box, "No");
      ASSERT_TRUE(yes && no);
      EXPECT_EQ(yes->size(), QSize(140, 56));  // above the 44 x 44 px of a fingertip
      EXPECT_EQ(no->size(), QSize(140, 56));
      EXPECT_EQ(box->defaultButton(), no);
      EXPECT_EQ(box->layout()->spacing(), 20);
      c.answer(window);
    });
    answerer.expect(c.next, ModalAnswerer::reject());
    QString cancelled;
    if (std::string(c.name) == "yes") answerer.expect("Error", record_text_and_accept(&cancelled));
    DateOfBirthFlow(screen.kiosk()).ask_if_new_patient("01/02/1990");
    EXPECT_TRUE(answerer.all_used());
    if (std::string(c.name) == "yes") {
      EXPECT_EQ(cancelled,
                "New customer registration cancelled.\nTo check in, please start again, or see the pharmacy staff.");
    }
  }
  EXPECT_TRUE(answerer.unexpected_titles().isEmpty());
}

// The confirmation dialog: at least its designed size, its title inside it, the label's exact
// text (the date of birth also written out), the question, the button style, Yes by default with the focus; No reports the
// cancellation and logs it.
TEST_F(IdentificationDialogs, ConfirmationDialogShowsTheCustomerAndReportsNo) {
  const Patient patient({{"PATIENTNO", std::int64_t{1001}},
                         {"FNAME", QStringLiteral("JANE")},
                         {"LNAME", QStringLiteral("DOE")},
                         {"DOB", DbDateTime{1990, 1, 2, 0, 0, 0, 0}}});
  QString message;
  answerer.expect("Confirm Customer Information", [&](QWidget* window) {
    EXPECT_GE(window->width(), 400);
    EXPECT_GE(window->height(), 300);
    EXPECT_EQ(window->pos(), below_input_group(screen.kiosk()));
    auto* heading = window->findChild<QLabel*>("DialogHeading");
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->text(), "Confirm Customer Information");
    auto* question = window->findChild<QLabel*>("DialogInstruction");
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text(), "Is this you?");
    auto* label = window->findChild<QLabel*>("PatientDetails");
    ASSERT_NE(label, nullptr);
    // The digits as typed, then the date written out, so that no one reads the day as the month.
    EXPECT_EQ(label->text(),
              "\n        Name: JANE DOE\n        Date of Birth: 01/02/1990 (January 2, 1990)\n        ");
    EXPECT_EQ(label->alignment(), Qt::AlignCenter);
    // The words, blanks aside, stand in the middle of the dialog, under its heading.
    const QImage drawn = label->grab().toImage();
    int first_ink = drawn.width();
    int last_ink = -1;
    for (int y = 0; y < drawn.height(); ++y) {
      for (int x = 0; x < drawn.width(); ++x) {
        if (qGray(drawn.pixel(x, y)) >= 128) continue;
        first_ink = std::min(first_ink, x);
        last_ink = std::max(last_ink, x);
      }
    }
    ASSERT_GE(last_ink, 0);
    const double words_middle = label->mapTo(window, QPoint(0, 0)).x() + (first_ink + last_ink) / 2.0 / drawn.devicePixelRatio();
    EXPECT_NEAR(words_middle, window->width() / 2.0, 3.0);
    QPushButton* yes = find_button(window, "Yes");
    QPushButton* no = find_button(window, "No");
    ASSERT_TRUE(yes && no);
    EXPECT_TRUE(yes->isDefault());
    EXPECT_EQ(QApplication::focusWidget(), yes);
    EXPECT_EQ(yes->styleSheet(), no->styleSheet());
    EXPECT_EQ(yes->styleSheet().simplified(),
              "QPushButton { font-size: 18px; padding: 15px; min-width: 120px; min-height: 60px; }");
    no->click();
  });
  answerer.expect("Error", record_text_and_accept(&message));
  confirm_patient_info(screen.kiosk(), patient);
  EXPECT_EQ(message, "Check-in cancelled. Please try again or contact staff.");
  EXPECT_TRUE(log.contains("INFO - Displaying error message: Check-in cancelled. Please try again or contact staff."));
  EXPECT_FALSE(log.contains_prefix("INFO - Database connection"));
}

// Titles, labels and the question follow the kiosk's language when the dialog is built.
TEST_F(IdentificationDialogs, DialogsAreBuiltInTheCurrentLanguage) {
  screen->change_language("es");
  QString question;
  answerer.expect("Tienda distinta", [&](QWidget* window) {
    question = qobject_cast<QMessageBox*>(window)->text();
    // The toolkit's own Yes and No, labelled in the customer's language.
    EXPECT_NE(find_button(window, "Sí"), nullptr);
    ModalAnswerer::click_button("No")(window);
  });
  BarcodeFlow(screen.kiosk()).process_scanned_barcode("2", "1001");
  EXPECT_EQ(question, "Aquí es Main Street Test (1); el código es de Harbour Test (2).");

  QString label;
  answerer.expect("Confirme sus datos", [&](QWidget* window) {
    label = window->findChild<QLabel*>("PatientDetails")->text();
    EXPECT_EQ(window->findChild<QLabel*>("DialogInstruction")->text(), "¿Es usted?");
    EXPECT_NE(find_button(window, "Sí"), nullptr);
    ModalAnswerer::click_button("No")(window);
  });
  // The error box's one button too.
  answerer.expect("Error", ModalAnswerer::click_button("Aceptar"));
  confirm_patient_info(screen.kiosk(), Patient({{"FNAME", QStringLiteral("ANA")},
                                        {"LNAME", QStringLiteral("RUIZ")},
                                        {"DOB", DbDateTime{1985, 12, 31, 0, 0, 0, 0}}}));
  EXPECT_EQ(label,
            "\n        Nombre: ANA RUIZ\n        Fecha de nacimiento: 12/31/1985 (31 de diciembre de 1985)\n        ");

  answerer.expect("Año de nacimiento", inspect_then_reject([](QWidget* window) {
    EXPECT_NE(find_field(window, "Año de 4 dígitos"), nullptr);
    EXPECT_NE(find_button(window, "Aceptar"), nullptr);
    EXPECT_NE(find_button(window, "Cancelar"), nullptr);
  }));
  PickupCodeFlow(screen.kiosk()).process_pickup_code("PU1");
  EXPECT_TRUE(answerer.all_used());
  EXPECT_TRUE(answerer.unexpected_titles().isEmpty());
}

}  // namespace
}  // namespace kiosk
