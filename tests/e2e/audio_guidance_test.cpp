// A customer who cannot see the screen, through the real kiosk, the SQL Server stand-in and the
// capturing printer: the audio guidance started with F1, every window answered with the keypad's
// keys alone, and what the kiosk asked to be said read back from a SpokenRecord.
#include "e2e/kiosk_end_to_end.h"

#include "screen/audio_guide.h"
#include "screen/scan_recogniser.h"
#include "screen/speech_service.h"
#include "screen/walk_away_guard.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace kiosk::testing {
namespace {

// Short enough for a test, long enough that the answers before them come first.
constexpr IdleDurations kShortWaits{60000, 1000, 1500};

class AudioGuidance : public KioskEndToEnd {
 protected:
  AudioGuidance() {
    guide().speech().record_into(&record);
    QTest::keyClick(kiosk().main_input.data(), Qt::Key_F1);
    QTest::qWait(10);
  }
  CheckInKiosk& kiosk() { return screen->kiosk(); }
  AudioGuide& guide() { return *kiosk().audio_guide; }

  // A key of the navigation keypad, to whatever has the focus.
  static void press(int key) {
    QWidget* target = QApplication::focusWidget();
    if (target == nullptr) target = QApplication::activeModalWidget();
    QTest::keyClick(target, static_cast<Qt::Key>(key));
    QTest::qWait(10);
  }
  QString last_said() const { return record.texts().isEmpty() ? QString() : record.texts().back(); }
  // Down until the control named `label` is reached.
  void go_to(const QString& label) {
    for (int i = 0; i < 100; ++i) {
      press(Qt::Key_Down);
      if (last_said().startsWith(label + QStringLiteral(", "))) return;
    }
    ADD_FAILURE() << "no control " << label.toStdString();
  }
  // An answer that lets the window be said, keeps what was said so far in `said`, then presses
  // the keys of `keys` (Down to a label, then Enter, for each).
  ModalAnswerer::Action by_keypad(QString* said, QStringList labels) {
    return [this, said, labels](QWidget*) {
      QTest::qWait(50);
      *said = record.all_text();
      for (const QString& label : labels) {
        go_to(label);
        press(Qt::Key_Return);
      }
    };
  }

  SpokenRecord record;
};

// A scanned document: its digits, the confirmation's question with the name and the date of
// birth, Yes by the keypad, the success box with the check-in number and the receipt's
// prescriptions, OK; then the mode ends by itself, the volume back at its default.
TEST_F(AudioGuidance, ABarcodeCheckInIsSpokenFromTheScanToTheSuccessBox) {
  QString confirm;
  QString success;
  answerer.expect("Confirm Customer Information", by_keypad(&confirm, {"Yes"}));
  answerer.expect("Success", by_keypad(&success, {"OK"}));
  QTest::keyClick(kiosk().main_input.data(), Qt::Key_F3);  // a little louder
  scan("1-1001");

  ASSERT_TRUE(answerer.all_used());
  EXPECT_TRUE(confirm.contains("1, Hyphen, 1, 0, 0, 1")) << confirm.toStdString();
  EXPECT_TRUE(confirm.contains("Confirm Customer Information.")) << confirm.toStdString();
  EXPECT_TRUE(confirm.contains("Name: JANE DOE. Date of Birth: January 2, 1990.")) << confirm.toStdString();
  EXPECT_TRUE(confirm.contains("Is this you?")) << confirm.toStdString();
  EXPECT_TRUE(success.contains("Customer checked in: JANE DOE. Your check-in number is 2.")) << success.toStdString();
  EXPECT_TRUE(success.contains("Billing: 1, we are checking it with your insurance.")) << success.toStdString();
  EXPECT_TRUE(success.contains("New prescriptions from your doctor: 1.")) << success.toStdString();
  EXPECT_FALSE(success.contains("Staff:")) << success.toStdString();
  EXPECT_EQ(checkins().size(), 1u);

  EXPECT_FALSE(guide().active());
  EXPECT_EQ(last_said(), QStringLiteral("Your check-in is complete. Audio guidance is now off. Thank you."));
  EXPECT_EQ(guide().speech().volume_step(), SpeechService::kDefaultVolumeStep);
}

// The date-of-birth path: the phone dialog's heading and instruction, each digit tapped on its
// keypad by the keypad's keys said alone, OK, then the confirmation and the success box.
TEST_F(AudioGuidance, TheDateOfBirthPathByKeypadSaysEachDialogAndEachDigit) {
  QString phone;
  QString confirm;
  QString success;
  answerer.expect("Enter Phone Number", by_keypad(&phone, {"1", "2", "3", "4", "OK"}));
  answerer.expect("Confirm Customer Information", by_keypad(&confirm, {"Yes"}));
  answerer.expect("Success", by_keypad(&success, {"OK"}));
  scan("01021990");

  ASSERT_TRUE(answerer.all_used());
  EXPECT_TRUE(phone.contains("Enter Phone Number. Last 4 digits of phone number.")) << phone.toStdString();
  const QString after_phone = confirm.mid(phone.size());
  for (const char* digit : {"1", "2", "3", "4"}) {
    EXPECT_TRUE(after_phone.contains(QStringLiteral("%1, button. %1 ").arg(digit))) << after_phone.toStdString();
  }
  EXPECT_TRUE(confirm.contains("Name: JANE DOE.")) << confirm.toStdString();
  EXPECT_EQ(checkins().size(), 1u);
  EXPECT_FALSE(guide().active());
}

// A new customer registers by the keypad alone: the new-customer question, then each letter and
// digit reached on the on-screen keyboard and pressed (each said), each box chosen with Enter.
TEST_F(AudioGuidance, ANewCustomerRegistersByKeypadAlone) {
  QString question;
  QString form;
  QString success;
  answerer.expect("Enter Phone Number", by_keypad(&question, {"0", "0", "0", "0", "OK"}));
  answerer.expect("New Customer?", by_keypad(&question, {"Yes"}));
  answerer.expect("New Customer Information",
                  by_keypad(&form, {"J", "O", "Last Name", "N", "E", "W", "Phone Number", "5", "5", "5", "0", "1",
                                    "0", "1", "2", "3", "4", "OK"}));
  answerer.expect("Success", by_keypad(&success, {"OK"}));
  scan("01021990");

  ASSERT_TRUE(answerer.all_used());
  EXPECT_TRUE(question.contains("Are you new to this pharmacy?")) << question.toStdString();
  EXPECT_TRUE(form.contains("New Customer Information.")) << form.toStdString();
  const QString typed = success.mid(form.size());
  for (const char* said : {"J, button. J", "O, button. O", "Last Name, text box, empty.",
                           "Last Name, text box, selected for typing, empty.", "W, button. W"}) {
    EXPECT_TRUE(typed.contains(QString::fromLatin1(said))) << said << " in " << typed.toStdString();
  }
  EXPECT_TRUE(success.contains("New customer checked in: JO NEW.")) << success.toStdString();
  const std::vector<CheckinRow> rows = checkins();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].first_name, "JO");
  EXPECT_EQ(rows[0].last_name, "NEW");
  EXPECT_EQ(rows[0].phone, "5550101234");
  EXPECT_FALSE(guide().active());
}

// A look-up that keeps the customer waiting: "One moment, please…" is said while it runs.
TEST_F(AudioGuidance, ALongWaitIsSaid) {
  server.set_latency_ms(1500);
  QString confirm;
  answerer.expect("Confirm Customer Information", by_keypad(&confirm, {"No"}));
  answerer.expect("Error", ModalAnswerer::accept());
  scan("1-1001");
  EXPECT_TRUE(confirm.contains("One moment, please.")) << confirm.toStdString();
  expect_no_checkin();
}

// A customer who walks away in audio mode: "Are you still there?" and its countdown are said, the
// reset ends the mode and its volume, and nothing more is said.
TEST_F(AudioGuidance, AWalkAwayEndsTheModeAfterTheNoticeIsSaid) {
  kiosk().set_idle_durations(kShortWaits);
  QSignalSpy walked_away(kiosk().walk_away, &WalkAwayGuard::walked_away);
  answerer.expect("Enter Phone Number", ModalAnswerer::leave_open());
  answerer.expect("Are you still there?", ModalAnswerer::leave_open());
  QTest::keyClick(kiosk().main_input.data(), Qt::Key_F3);
  scan("01021990");

  EXPECT_EQ(walked_away.count(), 1);
  const QString said = record.all_text();
  EXPECT_TRUE(said.contains("Enter Phone Number.")) << said.toStdString();
  EXPECT_TRUE(said.contains("Are you still there?")) << said.toStdString();
  EXPECT_TRUE(said.contains("Seconds left before the screen resets: 2.")) << said.toStdString();
  EXPECT_TRUE(said.contains("Continue, button.")) << said.toStdString();
  EXPECT_TRUE(record.texts().contains("1")) << said.toStdString();  // the countdown's last second
  EXPECT_FALSE(guide().active());
  EXPECT_EQ(guide().speech().volume_step(), SpeechService::kDefaultVolumeStep);
  const auto spoken = record.texts().size();
  QTest::keyClicks(kiosk().main_input.data(), "12");
  EXPECT_EQ(record.texts().size(), spoken);
  expect_no_checkin();
}

// The next customer scans while the last one's dialog is open in audio mode: that speech stops
// and the mode with it, and the scanned customer's own flow starts and is checked in.
TEST_F(AudioGuidance, AScanOverAnOpenWindowStopsTheLastCustomersSpeech) {
  int interrupted_before_scan = 0;
  QString confirm;
  answerer.expect("Enter Phone Number", [this, &interrupted_before_scan](QWidget*) {
    QTest::qWait(50);
    ASSERT_TRUE(record.all_text().contains("Enter Phone Number."));
    interrupted_before_scan = record.interruptions();
    emit kiosk().scan_recogniser->scanned("1-1001");
  });
  answerer.expect("Confirm Customer Information", [this, &confirm](QWidget* window) {
    confirm = record.all_text();
    find_button(window, "Yes")->click();
  });
  QString success;
  answer_success(&success);
  scan("01021990");
  // The scanned customer's flow starts once the last one's has unwound.
  EXPECT_TRUE(QTest::qWaitFor([this] { return answerer.all_used(); }, 10000));

  EXPECT_TRUE(answerer.all_used());
  EXPECT_GT(record.interruptions(), interrupted_before_scan);
  EXPECT_FALSE(guide().active());
  EXPECT_EQ(guide().speech().volume_step(), SpeechService::kDefaultVolumeStep);
  // Nothing of the scanned customer's is spoken: they did not ask for the audio guidance.
  EXPECT_FALSE(confirm.contains("JANE DOE")) << confirm.toStdString();
  EXPECT_EQ(checkins().size(), 1u);
}

}  // namespace
}  // namespace kiosk::testing
