// The walk-away safety of the real kiosk screen: the idle clock over the whole application, the
// "Are you still there?" notice over an open box with its countdown, and the reset that closes
// every open window as cancelled and brings back the home page in the default language. The
// waits are shortened through the screen's own seam; nothing sleeps for minutes.
#include "screen/checkin_kiosk.h"
#include "screen/idle_clock.h"
#include "screen/modal_windows.h"
#include "screen/reading_aids.h"
#include "screen/still_there_notice.h"
#include "screen/walk_away_guard.h"
#include "support/kiosk_under_test.h"
#include "support/script.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace kiosk {
namespace {

using testing::FlowWatchdog;
using testing::KioskUnderTest;
using testing::Script;

constexpr int kWatchdogMs = 20000;  // every wait below ends long before, unless something is broken

class WalkAway : public ::testing::Test {
 protected:
  CheckInKiosk& kiosk() { return screen.kiosk(); }
  StillThereNotice* notice() { return kiosk().walk_away->notice(); }
  bool notice_shown() { return notice() != nullptr && notice()->isVisible(); }

  KioskUnderTest screen;
  FlowWatchdog watchdog{kWatchdogMs};
};

// Home page, nothing open: the wait empties the main input and brings back the default
// language; no notice is shown for it.
TEST_F(WalkAway, AnIdleHomePageGoesBackToTheDefaultLanguageWithoutANotice) {
  kiosk().change_language(QStringLiteral("es"));
  kiosk().main_input->setText(QStringLiteral("0307"));
  bool notice_seen = false;
  QTimer spy_notice;
  QObject::connect(&spy_notice, &QTimer::timeout, &spy_notice, [&] { notice_seen |= notice() != nullptr; });
  spy_notice.start(5);
  QSignalSpy home_idle(kiosk().walk_away, &WalkAwayGuard::home_page_idle);

  kiosk().set_idle_durations({100, 100, 100});

  ASSERT_TRUE(QTest::qWaitFor([&] { return home_idle.count() > 0; }, kWatchdogMs));
  QCoreApplication::processEvents();
  EXPECT_EQ(kiosk().current_language, QStringLiteral("en"));
  EXPECT_EQ(kiosk().main_input->text(), QString());
  EXPECT_EQ(kiosk().current_focused_input, kiosk().main_input);
  EXPECT_EQ(kiosk().findChild<QLabel*>(QStringLiteral("title_label"))->text(),
            QStringLiteral("Welcome to Brindlow Drugs Main Street Test"));
  EXPECT_FALSE(notice_seen);
}

// The reading aids are one customer's choice: the home-page wait and the walk-away reset both
// bring the screen back as designed, its switches off.
TEST_F(WalkAway, TheResetsSwitchTheReadingAidsOff) {
  const auto tap_both_switches = [this] {
    for (const char* name : {"LargeTextButton", "HighContrastButton"}) {
      QTest::mouseClick(kiosk().findChild<QPushButton*>(QString::fromLatin1(name)), Qt::LeftButton);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ASSERT_EQ(kiosk().reading_aids, (ReadingAids{true, true}));
  };
  const auto expect_as_designed = [this] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(kiosk().reading_aids.none());
    for (const char* name : {"LargeTextButton", "HighContrastButton"}) {
      EXPECT_FALSE(kiosk().findChild<QPushButton*>(QString::fromLatin1(name))->isChecked()) << name;
    }
    EXPECT_EQ(kiosk().numpad_buttons.value(QStringLiteral("5"))->font().pointSize(), 18);
    EXPECT_EQ(kiosk().findChild<QLabel*>(QStringLiteral("InputInstruction")), nullptr);
  };

  // Left on the home page.
  tap_both_switches();
  QSignalSpy home_idle(kiosk().walk_away, &WalkAwayGuard::home_page_idle);
  kiosk().set_idle_durations({100, 60000, 60000});
  ASSERT_TRUE(QTest::qWaitFor([&] { return home_idle.count() > 0; }, kWatchdogMs));
  expect_as_designed();

  // Walked away from a box: the notice counts down over it.
  kiosk().set_idle_durations({60000, 100, 100});
  tap_both_switches();
  QSignalSpy walked_away(kiosk().walk_away, &WalkAwayGuard::walked_away);
  Script script;
  script.when([&] { return notice_shown(); }, [] {});  // left alone
  kiosk().show_error_message(QStringLiteral("Something went wrong"));  // returns once closed
  EXPECT_TRUE(script.done());
  QCoreApplication::processEvents();
  EXPECT_EQ(walked_away.count(), 1);
  expect_as_designed();
}

// Inactivity means inactivity: a customer typing a date of birth a key every so often, for
// longer than the home-page wait, loses nothing.
TEST_F(WalkAway, TypingNowAndThenForLongerThanTheWaitKeepsEveryCharacter) {
  constexpr int kWaitMs = 1500;
  kiosk().set_idle_durations({kWaitMs, kWaitMs, kWaitMs});
  QSignalSpy home_idle(kiosk().walk_away, &WalkAwayGuard::home_page_idle);
  const QString typed = QStringLiteral("010219901234");  // 12 keys, a fifth of the wait apart
  QElapsedTimer clock;
  clock.start();
  for (QChar c : typed) {
    QTest::qWait(kWaitMs / 5);
    QTest::keyClick(kiosk().main_input, c.toLatin1());
  }
  ASSERT_GT(clock.elapsed(), kWaitMs * 2);
  EXPECT_EQ(kiosk().main_input->text(), typed);
  EXPECT_EQ(home_idle.count(), 0);
}

// The end of a visit (the success box, the on-screen receipt) closes by itself after its own,
// shorter wait and without a notice; every touch before then gives it the wait again.
TEST_F(WalkAway, TheEndOfAVisitClosesByItselfWithoutANotice) {
  constexpr int kEndOfVisitMs = 400;
  kiosk().set_idle_durations({60000, 60000, 60000, kEndOfVisitMs});
  bool notice_seen = false;
  QTimer spy_notice;
  QObject::connect(&spy_notice, &QTimer::timeout, &spy_notice, [&] { notice_seen |= notice() != nullptr; });
  spy_notice.start(5);
  QDialog box(&kiosk());
  int touches = 0;
  bool open_at_last_touch = false;
  QTimer toucher;
  QObject::connect(&toucher, &QTimer::timeout, &box, [&] {
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(5, 5));
    open_at_last_touch = box.isVisible();
    if (++touches == 6) toucher.stop();
  });
  toucher.start(kEndOfVisitMs / 4);  // six touches over one and a half waits

  EXPECT_EQ(kiosk().modal_windows->run(box, ModalWindows::OnIdle::end_of_visit), QDialog::Rejected);
  EXPECT_EQ(touches, 6);
  EXPECT_TRUE(open_at_last_touch);
  EXPECT_FALSE(notice_seen);
  EXPECT_TRUE(kiosk().modal_windows->empty());
}

// The spread of grey levels in a window as it is drawn: black text on white spans nearly all 255;
// a text that cannot be read, almost nothing.
int grey_range(QWidget* window) {
  const QImage image = window->grab().toImage();
  int lowest = 255;
  int highest = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const int grey = qGray(image.pixel(x, y));
      lowest = std::min(lowest, grey);
      highest = std::max(highest, grey);
    }
  }
  return highest - lowest;
}

// While "Are you still there?" is up nothing beneath it can be read, neither the box the customer
// left nor the page behind it; once the customer is back, the box shows again.
TEST_F(WalkAway, NothingBeneathTheNoticeCanBeRead) {
  constexpr int kUnreadable = 12;
  kiosk().set_idle_durations({60000, 150, 10000});
  kiosk().main_input->setText(QStringLiteral("01021990"));
  int box_beneath = -1;
  int page_beneath = -1;
  int box_after = -1;
  Script script;
  script.when([&] { return notice_shown(); }, [&] {
    QDialog* box = kiosk().modal_windows->top();
    box_beneath = grey_range(box);
    page_beneath = grey_range(&kiosk());
    QTest::mouseClick(notice()->continue_button, Qt::LeftButton);
    box_after = grey_range(box);
    box->accept();
  });

  kiosk().show_error_message(QStringLiteral("Customer checked in: Ana Rivera, 01/02/1990"));

  EXPECT_TRUE(script.done());
  EXPECT_LT(box_beneath, kUnreadable);
  EXPECT_LT(page_beneath, kUnreadable);
  EXPECT_GT(box_after, 128);
}

// Every kind of activity counts, wherever it happens; other events do not.
TEST(IdleClock, TellsActivityFromOtherEvents) {
  struct Case {
    QEvent::Type type;
    bool activity;
  };
  const Case cases[] = {
      {QEvent::KeyPress, true},        {QEvent::MouseButtonPress, true}, {QEvent::TouchBegin, true},
      {QEvent::MouseButtonDblClick, true}, {QEvent::TabletPress, true},  {QEvent::KeyRelease, false},
      {QEvent::MouseMove, false},      {QEvent::Paint, false},          {QEvent::Timer, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const QEvent event(c.type);
    EXPECT_EQ(IdleClock::is_activity(&event), c.activity);
  }
}

// Every activity starts the count again: keys a tenth of the interval apart, for three intervals,
// keep the clock from running out, and it runs out one whole interval after the last of them.
// A key late on a loaded machine may let it run out early, but still an interval after a key.
TEST(IdleClock, EveryActivityStartsTheCountAgain) {
  constexpr int kIntervalMs = 500;
  QWidget widget;
  widget.show();
  IdleClock idle(nullptr);
  QElapsedTimer since_start;
  qint64 last_key_ms = 0;
  qint64 quiet_before_elapsed_ms = -1;  // from the last key to the clock running out
  int times_elapsed = 0;
  QObject::connect(&idle, &IdleClock::elapsed, &widget, [&] {
    if (++times_elapsed == 1) quiet_before_elapsed_ms = since_start.elapsed() - last_key_ms;
  });
  since_start.start();
  idle.start(kIntervalMs);
  while (since_start.elapsed() < 3 * kIntervalMs && times_elapsed == 0) {
    last_key_ms = since_start.elapsed();
    QTest::keyClick(&widget, Qt::Key_A);
    QTest::qWait(kIntervalMs / 10);
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return times_elapsed > 0; }, kWatchdogMs));
  // A coarse timer may fire up to 5 % early.
  EXPECT_GE(quiet_before_elapsed_ms, kIntervalMs * 9 / 10);
  EXPECT_EQ(times_elapsed, 1);
}

// A box left idle gets the notice; Continue gives the time back and the box stays; left alone,
// the countdown closes the box as cancelled, once, and the home page is back.
TEST_F(WalkAway, TheNoticeGivesTheTimeBackOrEndsInTheReset) {
  kiosk().change_language(QStringLiteral("es"));
  kiosk().set_idle_durations({60000, 150, 600});
  QSignalSpy walked_away(kiosk().walk_away, &WalkAwayGuard::walked_away);
  QPointer<QDialog> box;
  Script script;
  script.when([&] { return notice_shown(); }, [&] {
    box = kiosk().modal_windows->top();
    EXPECT_EQ(QApplication::activeModalWidget(), notice());  // over the box
    EXPECT_EQ(notice()->windowTitle(), QStringLiteral("¿Sigue ahí?"));
    EXPECT_EQ(notice()->continue_button->text(), QStringLiteral("Continuar"));
    EXPECT_FALSE(notice()->countdown_label->text().isEmpty());
    QTest::mouseClick(notice()->continue_button, Qt::LeftButton);
    EXPECT_EQ(notice(), nullptr);
    EXPECT_TRUE(box && box->isVisible());
    EXPECT_EQ(walked_away.count(), 0);
  });
  script.when([&] { return notice_shown(); }, [] {});  // left alone this time

  kiosk().show_error_message(QStringLiteral("Something went wrong"));  // returns once closed

  EXPECT_TRUE(script.done());
  QCoreApplication::processEvents();
  EXPECT_EQ(notice(), nullptr);
  EXPECT_TRUE(kiosk().modal_windows->empty());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(walked_away.count(), 1);
  EXPECT_EQ(kiosk().current_language, QStringLiteral("en"));
  EXPECT_EQ(kiosk().main_input->text(), QString());

  QTest::qWait(900);  // longer than a second countdown would take
  EXPECT_EQ(walked_away.count(), 1);
}

// Any touch or key during the countdown is the customer coming back: the notice goes, the box
// stays, and the clock starts over.
TEST_F(WalkAway, ActivityDuringTheCountdownCancelsIt) {
  struct Case {
    const char* label;
    std::function<void(StillThereNotice*)> act;
  };
  const Case cases[] = {
      {"a key", [](StillThereNotice* n) { QTest::keyClick(n, Qt::Key_5); }},
      {"a touch on the notice", [](StillThereNotice* n) { QTest::mouseClick(n, Qt::LeftButton, {}, QPoint(5, 5)); }},
      {"Escape", [](StillThereNotice* n) { QTest::keyClick(n, Qt::Key_Escape); }},
  };
  kiosk().set_idle_durations({60000, 150, 3000});
  QSignalSpy walked_away(kiosk().walk_away, &WalkAwayGuard::walked_away);
  Script script;
  for (const Case& c : cases) {
    script.when([&] { return notice_shown(); }, [&] {
      SCOPED_TRACE(c.label);
      QPointer<QDialog> box = kiosk().modal_windows->top();
      c.act(notice());
      EXPECT_EQ(notice(), nullptr);
      EXPECT_TRUE(box && box->isVisible());
    });
  }
  script.when([] { return true; }, [&] { kiosk().modal_windows->top()->reject(); });

  kiosk().show_error_message(QStringLiteral("Something went wrong"));

  EXPECT_TRUE(script.done());
  EXPECT_EQ(walked_away.count(), 0);
}

// A box that its own flow closes while the notice is up takes the notice with it: there is
// nothing left to ask about, and no reset follows.
TEST_F(WalkAway, TheNoticeGoesWhenItsWindowClosesByItself) {
  kiosk().set_idle_durations({60000, 150, 400});
  QSignalSpy walked_away(kiosk().walk_away, &WalkAwayGuard::walked_away);
  Script script;
  script.when([&] { return notice_shown(); }, [&] { kiosk().modal_windows->top()->accept(); });

  kiosk().show_error_message(QStringLiteral("Closed by its flow"));

  EXPECT_TRUE(script.done());
  EXPECT_EQ(notice(), nullptr);
  QTest::qWait(800);  // twice the countdown it would have run
  EXPECT_EQ(walked_away.count(), 0);
}

// Nested windows (a box over a dialog) all close, the innermost first, and each returns as
// cancelled even when something accepts it on the way out.
TEST_F(WalkAway, TheResetClosesNestedWindowsAsCancelled) {
  kiosk().set_idle_durations({60000, 100, 200});
  int outer_result = -1;
  bool inner_closed_first = false;
  QTimer::singleShot(0, &kiosk(), [&] {
    QDialog outer(&kiosk());
    outer.setWindowTitle(QStringLiteral("Outer"));
    QTimer::singleShot(0, &outer, [&] {
      QDialog inner(&kiosk());
      // A late Yes, as a tap that arrives just after the reset would give.
      QObject::connect(&inner, &QDialog::rejected, &inner, [&] {
        inner.accept();
        inner_closed_first = outer.isVisible();
      });
      EXPECT_EQ(kiosk().modal_windows->run(inner), QDialog::Rejected);
    });
    outer_result = kiosk().modal_windows->run(outer);
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return outer_result != -1; }, kWatchdogMs));
  EXPECT_EQ(outer_result, QDialog::Rejected);
  EXPECT_TRUE(inner_closed_first);
  EXPECT_TRUE(kiosk().modal_windows->empty());
}

// While an interrupted customer action unwinds, the windows it would still open are refused,
// and the home page comes back only once the action has ended.
TEST_F(WalkAway, AnInterruptedActionOpensNothingMore) {
  kiosk().set_idle_durations({60000, 100, 200});
  QSignalSpy walked_away(kiosk().walk_away, &WalkAwayGuard::walked_away);
  int later_result = -1;
  int walked_before_end = -1;
  QTimer::singleShot(0, &kiosk(), [&] {
    const ModalWindows::CustomerAction action(*kiosk().modal_windows);
    kiosk().show_error_message(QStringLiteral("first"));  // closed by the reset
    QDialog later(&kiosk());
    later_result = kiosk().modal_windows->run(later);  // refused: never shown
    walked_before_end = walked_away.count();
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return later_result != -1; }, kWatchdogMs));
  EXPECT_EQ(later_result, QDialog::Rejected);
  EXPECT_EQ(walked_before_end, 0);
  EXPECT_EQ(walked_away.count(), 1);
  EXPECT_FALSE(kiosk().modal_windows->unwinding());

  // The next customer's windows open again.
  QTimer::singleShot(0, &kiosk(), [&] {
    if (QDialog* top = kiosk().modal_windows->top()) top->accept();
  });
  QDialog next(&kiosk());
  QTimer::singleShot(50, &next, [&] { next.accept(); });
  EXPECT_EQ(kiosk().modal_windows->run(next), QDialog::Accepted);
}

}  // namespace
}  // namespace kiosk
