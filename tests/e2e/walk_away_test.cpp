// A customer who walks away in the middle of a check-in, through the real screen, the SQL Server
// stand-in and the capturing printer: the countdown closes whatever they left open, nothing more
// is written or shown, and nothing of theirs stays on screen. The waits are shortened through
// the screen's own seam.
#include "e2e/kiosk_end_to_end.h"

#include "screen/modal_windows.h"
#include "screen/virtual_printer_window.h"
#include "screen/walk_away_guard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextEdit>

namespace kiosk::testing {
namespace {

// Short enough for a test, long enough that the answers before them come first, also under Wine
// on a loaded machine, where a dialog can wait a few hundred milliseconds for its answer.
constexpr IdleDurations kShortWaits{60000, 1000, 500, 300};

class WalkAway : public KioskEndToEnd {
 protected:
  WalkAway() { kiosk().set_idle_durations(kShortWaits); }
  CheckInKiosk& kiosk() { return screen->kiosk(); }

  // The notice appears over whatever is open and is left to count down.
  void leave_the_notice() { answerer.expect("Are you still there?", ModalAnswerer::leave_open()); }
};

// A confirmation left idle, also after a slow lookup that used up the wait: the countdown closes
// it, nobody is checked in, and a Yes tapped just as it closes does not reach the database.
TEST_F(WalkAway, AConfirmationLeftIdleIsClosedAndNobodyIsCheckedIn) {
  struct Case {
    const char* label;
    int latency_ms;
  };
  // One round trip alone outlasts the wait, however few the look-up makes.
  const Case cases[] = {{"database answers at once", 0}, {"lookup slower than the wait", 1200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    server.set_latency_ms(c.latency_ms);
    QSignalSpy walked_away(kiosk().walk_away, &WalkAwayGuard::walked_away);
    QPointer<QPushButton> yes;
    answerer.expect("Enter Phone Number", type_on_keypad("1234"));
    answerer.expect("Confirm Customer Information", [&yes](QWidget* window) {
      yes = find_button(window, "Yes");
      // A stranger's tap that lands right after the reset closed the dialog.
      QObject::connect(static_cast<QDialog*>(window), &QDialog::rejected, yes, [&yes] { yes->click(); });
    });
    leave_the_notice();

    scan("01021990");  // returns once the reset has closed the chain

    EXPECT_TRUE(answerer.all_used());
    EXPECT_EQ(walked_away.count(), 1);
    EXPECT_TRUE(yes.isNull());  // the dialog is gone
    EXPECT_TRUE(kiosk().modal_windows->empty());
    EXPECT_EQ(kiosk().main_input->text(), QString());
    EXPECT_FALSE(answerer.seen_titles().contains("Error"));  // no "Check-in cancelled" box after it
    EXPECT_FALSE(log.contains_prefix("INFO - Displaying error message: "));
  }
  server.set_latency_ms(0);
  expect_no_checkin();
}

// The on-screen receipt left idle closes by itself after the shorter end-of-visit wait, with no
// notice first, and afterwards no visible widget of the kiosk shows the customer's name, date of
// birth or patient number.
TEST_F(WalkAway, AnOnScreenReceiptLeftIdleIsClosedAndNothingPersonalStays) {
  kiosk().printer_target.ip = QStringLiteral("virtual");
  QString receipt;
  answerer.expect("Enter Phone Number", type_on_keypad("1234"));
  answer_confirmation_yes();
  answerer.expect("Success", ModalAnswerer::accept());
  answerer.expect("Virtual Printer Output", [&receipt](QWidget* window) {
    receipt = window->findChild<QTextEdit*>()->toPlainText();
  });

  scan("01021990");

  ASSERT_TRUE(receipt.contains("JANE"));  // it was on screen
  EXPECT_EQ(checkins().size(), 1u);       // the customer had confirmed
  QCoreApplication::processEvents();
  for (QWidget* widget : QApplication::allWidgets()) EXPECT_EQ(qobject_cast<VirtualPrinterWindow*>(widget), nullptr);
  const QStringList texts = visible_texts();
  ASSERT_FALSE(texts.isEmpty());
  for (const QString& personal : {QStringLiteral("JANE"), QStringLiteral("DOE"), QStringLiteral("01/02/1990"),
                                  QStringLiteral("1001"), QStringLiteral("1234")}) {
    for (const QString& text : texts) EXPECT_FALSE(text.contains(personal)) << text.toStdString();
  }
}

// A registration left idle: closed as cancelled, no record, and not even the "registration
// cancelled" box, which would show nothing to nobody.
TEST_F(WalkAway, ARegistrationLeftIdleWritesNothingAndShowsNoMoreBoxes) {
  answerer.expect("Enter Phone Number", type_on_keypad("0000"));
  answerer.expect("New Customer?", ModalAnswerer::click_button("Yes"));
  answerer.expect("New Customer Information", [](QWidget* window) {
    click_keys(window, {"A", "N", "A"});  // a first name, then the customer leaves
  });
  leave_the_notice();

  scan("03071985");

  EXPECT_TRUE(answerer.all_used());
  EXPECT_FALSE(answerer.seen_titles().contains("Error"));
  expect_no_checkin();
  for (const QString& text : visible_texts()) EXPECT_FALSE(text.contains("ANA")) << text.toStdString();
}

}  // namespace
}  // namespace kiosk::testing
