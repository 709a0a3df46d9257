// The staff exit of the real kiosk screen: the chord opens the PIN dialog, which refuses what is
// no PIN, counts wrong ones and locks after too many, closes itself when left idle, and on the
// right PIN closes every customer window and confirms the exit.
#include "screen/checkin_kiosk.h"
#include "screen/modal_windows.h"
#include "screen/scan_recogniser.h"
#include "screen/staff_exit.h"
#include "screen/staff_pin_dialog.h"
#include "screen/walk_away_guard.h"
#include "shell/staff_pin.h"
#include "support/kiosk_under_test.h"
#include "support/log_capture.h"
#include "support/script.h"
#include "support/window_keys.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace kiosk {
namespace {

using testing::click_keys;
using testing::FlowWatchdog;
using testing::KioskUnderTest;
using testing::LogCapture;
using testing::Script;
using testing::WindowKeys;

constexpr int kWatchdogMs = 20000;

class StaffExitTest : public ::testing::Test {
 protected:
  StaffExitTest() {
    exit().set_pin_hash(staff_pin::make_hash(QStringLiteral("2468"), 1000));
    exit().set_lock_ms(400);
  }
  CheckInKiosk& kiosk() { return screen.kiosk(); }
  StaffExit& exit() { return *kiosk().staff_exit; }
  StaffPinDialog* pin_dialog() { return qobject_cast<StaffPinDialog*>(QApplication::activeModalWidget()); }
  void press_chord() {
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &kiosk(), Qt::Key_F12,
                    Qt::ControlModifier | Qt::ShiftModifier);
  }
  // Types `pin` on the dialog's keypad and presses OK; the status line it shows then.
  QString enter(const QString& pin) {
    StaffPinDialog* dialog = pin_dialog();
    if (dialog == nullptr) return QStringLiteral("(no PIN dialog)");
    QStringList keys;
    for (QChar c : pin) keys << QString(c);
    click_keys(dialog, keys);
    dialog->ok_button->click();
    return dialog->status_label->text();
  }

  LogCapture log;
  KioskUnderTest screen;
  FlowWatchdog watchdog{kWatchdogMs};
};

// Empty or not digits only: refused without counting; digits are judged and wrong ones counted.
TEST_F(StaffExitTest, ChecksOnlyWhatCanBeAPin) {
  struct Case {
    const char* pin;
    PinAnswer answer;
    int wrong_tries;
  };
  const Case cases[] = {
      {"", PinAnswer::refused, 0},     {"12a4", PinAnswer::refused, 0}, {"24 68", PinAnswer::refused, 0},
      {"1357", PinAnswer::wrong, 1},   {"246", PinAnswer::wrong, 2},    {"2468", PinAnswer::accepted, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pin);
    EXPECT_EQ(exit().check(QString::fromUtf8(c.pin)), c.answer);
    EXPECT_EQ(exit().wrong_tries(), c.wrong_tries);
  }
}

// Through the dialog: the keyboard cannot type letters, an empty OK is refused, five wrong PINs
// lock everything but Cancel, even the right PIN is then refused, and the lock ends by itself.
TEST_F(StaffExitTest, FiveWrongPinsLockTheDialogForAWhile) {
  QSignalSpy confirmed(&exit(), &StaffExit::exit_confirmed);
  Script script;
  script.when([this] { return pin_dialog() != nullptr; }, [this] {
    StaffPinDialog* dialog = pin_dialog();
    QTest::keyClicks(dialog->pin_field, QStringLiteral("4a-b2"));
    EXPECT_EQ(dialog->pin_field->text(), QStringLiteral("42"));
    dialog->pin_field->clear();
    EXPECT_EQ(enter(QString()), QStringLiteral("Please enter the PIN using digits only."));
    for (int attempt = 1; attempt < StaffExit::kWrongTriesBeforeLock; ++attempt) {
      EXPECT_EQ(enter(QStringLiteral("1111")), QStringLiteral("Wrong PIN. Please try again.")) << attempt;
    }
    EXPECT_EQ(enter(QStringLiteral("1111")), QStringLiteral("Too many wrong PINs. Please wait a minute and try again."));
    EXPECT_FALSE(dialog->ok_button->isEnabled());
    EXPECT_FALSE(dialog->pin_field->isEnabled());
    EXPECT_EQ(exit().check(QStringLiteral("2468")), PinAnswer::locked);
  });
  script.when([this] { return pin_dialog() != nullptr && pin_dialog()->ok_button->isEnabled(); }, [this] {
    EXPECT_TRUE(pin_dialog()->status_label->text().isEmpty());
    EXPECT_EQ(enter(QStringLiteral("2468")), QString());
  });
  QTimer::singleShot(0, &kiosk(), [this] { press_chord(); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return confirmed.count() > 0; }, kWatchdogMs));

  EXPECT_TRUE(script.done());
  EXPECT_EQ(confirmed.count(), 1);
  for (const QString& line : log.lines()) {
    EXPECT_FALSE(line.contains(QStringLiteral("2468")) || line.contains(QStringLiteral("1111"))) << line.toStdString();
  }
  EXPECT_TRUE(log.contains_prefix("WARNING - Staff exit locked for "));
}

// A lock starts the count again: once it has ended, a wrong PIN is only wrong, and it takes as
// many wrong PINs as the first time to lock again.
TEST_F(StaffExitTest, AfterALockTheWrongPinsAreCountedFromNothing) {
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    for (int attempt = 1; attempt < StaffExit::kWrongTriesBeforeLock; ++attempt) {
      EXPECT_EQ(exit().check(QStringLiteral("1111")), PinAnswer::wrong) << attempt;
      EXPECT_EQ(exit().wrong_tries(), attempt);
    }
    EXPECT_EQ(exit().check(QStringLiteral("1111")), PinAnswer::locked);
    EXPECT_GT(exit().lock_left_ms(), 0);
    ASSERT_TRUE(QTest::qWaitFor([this] { return exit().lock_left_ms() == 0; }, kWatchdogMs));
  }
  EXPECT_EQ(exit().check(QStringLiteral("2468")), PinAnswer::accepted);
}

// Left idle, the PIN dialog closes by itself, without asking whether anyone is still there.
TEST_F(StaffExitTest, ThePinDialogClosesWhenLeftIdle) {
  kiosk().set_idle_durations({60000, 150, 60000});
  QSignalSpy confirmed(&exit(), &StaffExit::exit_confirmed);
  QPointer<StaffPinDialog> dialog;
  Script script;
  script.when([&] { return (dialog = pin_dialog()) != nullptr; }, [&] { click_keys(dialog, {"2", "4"}); });
  QTimer::singleShot(0, &kiosk(), [this] { press_chord(); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return script.done() && dialog.isNull(); }, kWatchdogMs));
  EXPECT_EQ(kiosk().walk_away->notice(), nullptr);
  EXPECT_EQ(confirmed.count(), 0);
  EXPECT_TRUE(kiosk().modal_windows->empty());
}

// The right PIN over a customer's open box: the box closes as cancelled, then the exit is
// confirmed.
TEST_F(StaffExitTest, TheRightPinClosesEveryWindowAndConfirms) {
  QSignalSpy confirmed(&exit(), &StaffExit::exit_confirmed);
  int box_open_when_confirmed = -1;
  QObject::connect(&exit(), &StaffExit::exit_confirmed, &kiosk(), [&] {
    box_open_when_confirmed = QApplication::activeModalWidget() != nullptr;
  });
  Script script;
  script.when([this] { return !kiosk().modal_windows->empty(); }, [this] { press_chord(); });
  script.when([this] { return pin_dialog() != nullptr; }, [this] { enter(QStringLiteral("2468")); });

  kiosk().show_error_message(QStringLiteral("A customer's box"));  // returns once closed

  EXPECT_TRUE(script.done());
  EXPECT_EQ(confirmed.count(), 1);
  EXPECT_EQ(box_open_when_confirmed, 0);
}

// The staff's window is not a customer's: a scan over the PIN dialog types nothing into it,
// closes neither it nor the customer's box beneath it, and starts no flow.
TEST_F(StaffExitTest, AScanOverThePinDialogTypesNothingAndClosesNothing) {
  QString field_after_scan = QStringLiteral("(not scanned)");
  int windows_after_scan = -1;
  Script script;
  script.when([this] { return !kiosk().modal_windows->empty(); }, [this] { press_chord(); });
  script.when([this] { return pin_dialog() != nullptr; }, [&] {
    WindowKeys keys(pin_dialog()->windowHandle());
    keys.pause(1000);
    keys.type(QStringLiteral("1-1002"), WindowKeys::kScannerGapMs);
    keys.enter();
    QTest::qWait(4 * kScanKeyGapMs);
    field_after_scan = pin_dialog() ? pin_dialog()->pin_field->text() : QStringLiteral("(dialog closed)");
    windows_after_scan = static_cast<int>(kiosk().modal_windows->open_windows().size());
    if (StaffPinDialog* dialog = pin_dialog()) dialog->reject();
  });
  script.when([this] { return pin_dialog() == nullptr && QApplication::activeModalWidget() != nullptr; },
              [] { QApplication::activeModalWidget()->close(); });

  kiosk().show_error_message(QStringLiteral("A customer's box"));  // returns once closed

  EXPECT_TRUE(script.done());
  EXPECT_EQ(field_after_scan, QString());
  EXPECT_EQ(windows_after_scan, 2);  // the customer's box and the PIN dialog
  EXPECT_TRUE(log.contains("INFO - A scan arrived while the staff dialog was open: ignored"));
  EXPECT_FALSE(log.contains_prefix("INFO - A scan ended"));
  QTest::qWait(4 * kScanKeyGapMs);
  EXPECT_TRUE(kiosk().modal_windows->empty());
  EXPECT_FALSE(kiosk().modal_windows->action_running());
  EXPECT_EQ(kiosk().main_input->text(), QString());
}

}  // namespace
}  // namespace kiosk
