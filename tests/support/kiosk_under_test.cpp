/*
 * Puts a real kiosk screen on display with a test configuration and translation table, and gives
 * tests the means to work it as a customer would. A test builds a KioskUnderTest, calls scan to
 * enter text, and handles the dialogs that follow with actions for ModalAnswerer, inside which
 * find_button, find_field and click_keys reach the widgets. FlowWatchdog stands by for dialogs
 * nobody answered, so that a broken chain ends in a failed test and not in a hang. Helpers report
 * problems as test failures and mostly carry on, so a dialog still gets its answer.
 */
#include "support/kiosk_under_test.h"

#include "support/receipt_font.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace kiosk::testing {

// The kiosk is store "1". Store "2" shares its host and database and differs only in its name, so
// a test can use a second configured store without a second store database.
nlohmann::ordered_json kiosk_test_config(const QString& host, const QString& store_database,
                                         const QString& checkin_database) {
  auto section = [&](const QString& database) {
    return nlohmann::ordered_json{{"host", host.toStdString()},
                                  {"database", database.toStdString()},
                                  {"user", "kiosk"},
                                  {"password", "not-a-real-password"}};
  };
  nlohmann::ordered_json own_store = section(store_database);
  own_store["store"] = "Main Street Test";
  nlohmann::ordered_json other_store = section(store_database);
  other_store["store"] = "Harbour Test";
  return nlohmann::ordered_json{
      {"store_id", "1"},
      {"default_language", "en"},
      {"client_timezone", "America/New_York"},
      {"stores", {{"1", own_store}, {"2", other_store}}},
      {"checkin", section(checkin_database)},
      {"printer", {{"ip", "virtual"}, {"port", 0}}},
      {"dialpad", {{"api_key", "test"}, {"from_number", "test"}, {"user_id", "test"}, {"sender_group_id", "test"}}},
  };
}

// The keys must equal the kiosk's source texts to the letter, punctuation included. English maps
// each key to itself, so tests can look for the key; Spanish covers only some of them.
QString test_translations_json() {
  static const char* const keys[] = {
      "Language / 语言 / idioma:", "Welcome to Brindlow Drugs {0}",
      "Scan Barcode, Pickup Code, or Date Of Birth (MMDDYYYY)", "Submit", "Clear", "Number Pad", "Back", "Space",
      "Backspace", "Invalid barcode format",
      "The scanned barcode is for store {0} (ID: {1}), but you are currently at {2} (ID: {3}). Are you sure you want "
      "to proceed with check-in at this location?",
      "Store Mismatch", "Error", "Enter Birth Year", "4-digit birth year", "OK", "Cancel",
      "Invalid birth year. Please enter a 4-digit year.", "Enter Phone Number", "Last 4 digits of phone number",
      "Invalid phone number. Please enter the last 4 digits.", "New Customer?", "Are you new to this pharmacy?", "Yes",
      "No", "Enter Address Number", "Number in street address",
      "Customer not found. Please contact staff for assistance.", "New Customer Information", "First Name",
      "Last Name", "Phone Number", "New customer registration cancelled.", "Please enter both first and last name.",
      "Please enter a valid 10-digit phone number.", "Confirm Customer Information", "Name", "Date of Birth",
      "Check-in cancelled. Please try again or contact staff.", "Success", "New customer checked in: {0} {1}",
      "Customer checked in: {0} {1}", "Your check-in number is {0}.",
      "We could not finish your check-in. Please try again, or see the pharmacy staff.",
      "An unexpected error occurred. Please try again.",
      "The receipt printer is out of paper. Press OK to see your receipt on the screen, and show it at the pharmacy "
      "counter.",
      "The receipt printer is not working right now. Press OK to see your receipt on the screen, and show it at the "
      "pharmacy counter.",
      "Please have a seat; the pharmacy team will call your number.",
      "Please have a seat; the pharmacy team will call your name.", "Customer checked in",
      "Your prescriptions at this store:", "{0}: {1} — {2}", "No prescriptions are waiting for you right now.",
      "New prescriptions from your doctor: {0}",
      "We could not check for new prescriptions from your doctor. Please ask at the counter.", "Check-in Number",
      "none (please show this receipt at the counter)", "Ready for Pickup", "Billing", "Dispensing", "Filed Rx",
      "ready at the pharmacy counter now", "we are checking it with your insurance",
      "the pharmacist is preparing and checking it", "on file for later; ask us when you want it filled",
      "Is this you?", "Close",
      "Are you still there?", "Seconds left before the screen resets: {0}", "Continue", "Staff PIN",
      "Enter the staff PIN to close the kiosk.", "Wrong PIN. Please try again.",
      "Please enter the PIN using digits only.", "Too many wrong PINs. Please wait a minute and try again.",
      "One moment, please…", "We can't reach the pharmacy records right now. Please see the pharmacy staff.",
      "That date does not exist. Please enter your date of birth as MMDDYYYY.", "Enter First Name",
      "To confirm who you are, please enter your first name.",
      "We could not confirm who you are. Please see the pharmacy staff.",
      "Please scan the barcode again, or type your date of birth (MMDDYYYY) or pickup code.",
      "To check in, please start again, or see the pharmacy staff.",
      "We could not find you with this barcode. Please type your date of birth (MMDDYYYY) or pickup code instead, or "
      "see the pharmacy staff.",
      "The scanned barcode is for a store this kiosk does not know (ID: {0}), but you are currently at {1} (ID: {2}). "
      "Are you sure you want to proceed with check-in at this location?",
      "This kiosk cannot look up barcodes from that store. Please type your date of birth (MMDDYYYY) or pickup code "
      "instead, or see the pharmacy staff."};
  nlohmann::ordered_json english = nlohmann::ordered_json::object();
  for (const char* key : keys) english[key] = key;
  // A braced list of pairs that each begin with a string becomes a JSON object. The store mismatch
  // text uses its placeholders in the order 2, 3, 0, 1, so filling them by order of appearance
  // instead of by number would show up.
  const nlohmann::ordered_json spanish = {
      {"Back", "Atrás"},
      {"Clear", "Borrar"},
      {"Space", "Espacio"},
      {"Backspace", "Retroceso"},
      {"OK", "Aceptar"},
      {"Cancel", "Cancelar"},
      {"Yes", "Sí"},
      {"No", "No"},
      {"Error", "Error"},
      {"Enter Birth Year", "Año de nacimiento"},
      {"4-digit birth year", "Año de 4 dígitos"},
      {"Enter Phone Number", "Número de teléfono"},
      {"Enter Address Number", "Número de dirección"},
      {"New Customer Information", "Datos del cliente nuevo"},
      {"Store Mismatch", "Tienda distinta"},
      {"The scanned barcode is for store {0} (ID: {1}), but you are currently at {2} (ID: {3}). Are you sure you "
       "want to proceed with check-in at this location?",
       "Aquí es {2} ({3}); el código es de {0} ({1})."},
      {"Confirm Customer Information", "Confirme sus datos"},
      {"Name", "Nombre"},
      {"Date of Birth", "Fecha de nacimiento"},
      {"Invalid birth year. Please enter a 4-digit year.", "Año no válido."},
      {"Is this you?", "¿Es usted?"},
      {"Close", "Cerrar"},
      {"Are you still there?", "¿Sigue ahí?"},
      {"Seconds left before the screen resets: {0}", "Segundos: {0}"},
      {"Continue", "Continuar"},
      {"Staff PIN", "PIN del personal"},
      {"One moment, please…", "Un momento…"},
      {"We could not find you with this barcode. Please type your date of birth (MMDDYYYY) or pickup code instead, or "
       "see the pharmacy staff.",
       "No le encontramos con este código."},
  };
  const nlohmann::ordered_json table = {{"en", english}, {"es", spanish}};
  return QString::fromStdString(table.dump());
}

// The table is written and closed before the kiosk is built, since the kiosk is given its path.
// Nothing is created here for bg.jpg and logo.png, whose paths are passed all the same. `config`
// has been moved from by then, so the body has to use config_.
KioskUnderTest::KioskUnderTest(nlohmann::ordered_json config, const DatabaseTimeLimits& database_time_limits)
    : config_(std::move(config)) {
  const QString dtlang = dir_.filePath(QStringLiteral("DTLang.json"));
  QFile file(dtlang);
  // The ASSERT macros return from the function and cannot be used in a constructor, so a failure
  // is recorded and construction goes on.
  if (!file.open(QIODevice::WriteOnly)) ADD_FAILURE() << "cannot write " << dtlang.toStdString();
  file.write(test_translations_json().toUtf8());
  file.close();
  kiosk_ = std::make_unique<CheckInKiosk>(config_, QString(), nullptr, nullptr, QStringLiteral("1.0"), dtlang,
                                          dir_.filePath(QStringLiteral("bg.jpg")),
                                          dir_.filePath(QStringLiteral("logo.png")),
                                          receipt_font_path(), database_time_limits);
  // A fixed size keeps the layout from depending on the screen's default.
  kiosk_->resize(1300, 800);
  kiosk_->show();
  kiosk_->activateWindow();
  if (!QTest::qWaitForWindowExposed(kiosk_.get())) ADD_FAILURE() << "kiosk screen not exposed";
  QApplication::processEvents();
}

KioskUnderTest::~KioskUnderTest() = default;

// The key event is delivered synchronously: a dialog loop started by its handler runs inside this
// call, so answerers and watchdogs must be in place before it. The ASSERT leaves only scan, and
// the calling test continues unless it checks for the failure.
void KioskUnderTest::scan(const QString& text) {
  QLineEdit* input = kiosk_->main_input;
  ASSERT_NE(input, nullptr);
  input->setFocus();
  // Replaces whatever the field held, in one step and not key by key, so textChanged is emitted
  // but textEdited is not.
  input->setText(text);
  QTest::keyClick(input, Qt::Key_Return);
}

// `text` must outlive the returned action, which writes through it when the dialog appears. It
// stays untouched if the window is not a message box.
ModalAnswerer::Action record_text_and_accept(QString* text) {
  return [text](QWidget* window) {
    if (auto* box = qobject_cast<QMessageBox*>(window)) {
      *text = box->text();
    } else {
      ADD_FAILURE() << "window '" << window->windowTitle().toStdString() << "' is not a message box";
    }
    // Done for a wrong kind of window too, which would otherwise stay open and block the flow.
    ModalAnswerer::accept()(window);
  };
}

// An ASSERT that fails in `inspect` returns from `inspect` alone, so the window is still rejected.
ModalAnswerer::Action inspect_then_reject(std::function<void(QWidget*)> inspect) {
  return [inspect](QWidget* window) {
    inspect(window);
    ModalAnswerer::reject()(window);
  };
}

// Searches all descendants, hidden ones included, and returns the first whose text matches
// exactly. The text is the one on display, so after a language change the translated label is
// needed.
QPushButton* find_button(QWidget* window, const QString& text) {
  for (QPushButton* button : window->findChildren<QPushButton*>()) {
    if (button->text() == text) return button;
  }
  return nullptr;
}

// {"1", "9", "8", "5"} presses four keys in that order. `window` must survive every click but the
// last, because it is searched again for each label.
void click_keys(QWidget* window, const QStringList& labels) {
  for (const QString& label : labels) {
    // Looked up anew each time, so a key that an earlier click replaced or relabelled is still
    // found.
    QPushButton* key = find_button(window, label);
    if (key == nullptr) {
      ADD_FAILURE() << "no key '" << label.toStdString() << "' in '" << window->windowTitle().toStdString() << "'";
      continue;
    }
    // click() does nothing on a disabled button, and that is not reported here.
    key->click();
  }
}

// An empty placeholder matches any field, which gives the first one found; this suits windows with
// a single field.
QLineEdit* find_field(QWidget* window, const QString& placeholder) {
  for (QLineEdit* field : window->findChildren<QLineEdit*>()) {
    if (placeholder.isEmpty() || field->placeholderText() == placeholder) return field;
  }
  return nullptr;
}

// The limit counts from construction and is not renewed by progress. Both timers need a running
// event loop, which a modal dialog's own loop provides. Destroying the watchdog before the limit
// stops them with nothing reported.
FlowWatchdog::FlowWatchdog(int limit_ms) {
  limit_.setSingleShot(true);
  limit_.setInterval(limit_ms);
  sweeper_.setInterval(50);
  QObject::connect(&limit_, &QTimer::timeout, &limit_, [this] {
    ADD_FAILURE() << "a dialog chain was still open after the watchdog's limit";
    // Closing one dialog can uncover or open another, so the sweeper keeps repeating until the
    // watchdog is destroyed.
    sweeper_.start();
  });
  QObject::connect(&sweeper_, &QTimer::timeout, &sweeper_, [] {
    // One window per tick: three nested dialogs take three ticks, about 150 ms.
    if (QWidget* modal = QApplication::activeModalWidget()) {
      if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        // reject() ends the dialog's exec() with a Rejected result, so the waiting code goes on as
        // after a cancel.
        dialog->reject();
      } else {
        modal->close();
      }
    }
  });
  limit_.start();
}

FlowWatchdog::~FlowWatchdog() = default;

}  // namespace kiosk::testing
