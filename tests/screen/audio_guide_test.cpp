// The audio guidance through the real kiosk screen under the offscreen platform: keys pressed as
// a navigation keypad sends them, and what the kiosk asked to be said read back from a
// SpokenRecord in the engine's place. The identification flows are replaced through the routing
// seam; the whole paths are in the end-to-end tests.
#include "screen/audio_guide.h"
#include "screen/checkin_kiosk.h"
#include "screen/modal_backdrop.h"
#include "screen/speech_service.h"
#include "support/kiosk_under_test.h"
#include "support/log_capture.h"
#include "support/modal_answerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace kiosk {
namespace {

using testing::FlowWatchdog;
using testing::KioskUnderTest;
using testing::LogCapture;
using testing::ModalAnswerer;

const QString kHelpStart = QStringLiteral("Audio guidance is on.");

class AudioGuideTest : public ::testing::Test {
 protected:
  AudioGuideTest() {
    guide().speech().record_into(&record);
    kiosk().routes.pickup_code = [this](const QString& code) { entered << code; };
    kiosk().routes.scanned_barcode = [this](const QString& store, const QString& patient) {
      entered << store + u'-' + patient;
    };
  }

  CheckInKiosk& kiosk() { return screen.kiosk(); }
  AudioGuide& guide() { return *kiosk().audio_guide; }

  // A key as the keypad sends it, to the widget with the focus; then what it queued has run.
  void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target != nullptr ? target : &kiosk(), static_cast<Qt::Key>(key), modifiers);
    QTest::qWait(10);
  }
  // The last text asked to be said.
  QString last_said() const { return record.texts().isEmpty() ? QString() : record.texts().back(); }
  // Down until the control named `label` is reached (at most once round the page).
  void go_to(const QString& label) {
    for (int i = 0; i < 60; ++i) {
      press(Qt::Key_Down);
      if (last_said().startsWith(label + QStringLiteral(","))) return;
    }
    ADD_FAILURE() << "no control " << label.toStdString();
  }

  KioskUnderTest screen;
  SpokenRecord record;
  QStringList entered;
};

TEST_F(AudioGuideTest, F1StartsWithTheWelcomeTheKeypadsUseAndTheControlTheCustomerIsAt) {
  press(Qt::Key_F1);
  ASSERT_TRUE(guide().active());
  const QStringList said = record.texts();
  ASSERT_EQ(said.size(), 3);
  EXPECT_EQ(said[0], QStringLiteral("Welcome to Brindlow Drugs Main Street Test."));
  EXPECT_TRUE(said[1].startsWith(kHelpStart));
  EXPECT_TRUE(said[2].startsWith(QStringLiteral("Entry box for your pickup code")));
  EXPECT_TRUE(said[2].endsWith(QStringLiteral("text box, selected for typing, empty.")));
  for (const SpokenRequest& request : record.requests()) EXPECT_EQ(request.language, QStringLiteral("en"));

  // The Audio button in the mode says the keypad's use again; F1 says where the customer is.
  record.clear();
  press(Qt::Key_F1);
  EXPECT_EQ(record.texts().size(), 3);
}

// With no control focused (the window system has not handed the kiosk's window the focus yet),
// the page still starts at the entry box, not at whichever control was made first.
TEST_F(AudioGuideTest, WithNothingFocusedThePageStartsAtTheEntryBox) {
  kiosk().main_input->clearFocus();
  ASSERT_EQ(QApplication::focusWidget(), nullptr);
  guide().start();
  ASSERT_TRUE(guide().active());
  EXPECT_EQ(guide().current_control(), kiosk().main_input.data());
  EXPECT_TRUE(last_said().startsWith(QStringLiteral("Entry box for your pickup code"))) << last_said().toStdString();
}

TEST_F(AudioGuideTest, TheAudioButtonStartsTheModeToo) {
  auto* button = kiosk().findChild<QPushButton*>(QStringLiteral("AudioButton"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), QStringLiteral("Audio"));
  button->click();
  EXPECT_TRUE(guide().active());
  EXPECT_EQ(record.texts().size(), 3);
}

// Every control of the page once, in reading order, each with its kind and state; Up goes back,
// Tab and Shift+Tab are Down and Up.
TEST_F(AudioGuideTest, DownReachesEveryControlOfThePageInReadingOrder) {
  press(Qt::Key_F1);
  const QList<QAbstractButton*> buttons = kiosk().findChildren<QAbstractButton*>();
  int visible_buttons = 0;
  for (QAbstractButton* button : buttons) visible_buttons += button->isVisibleTo(&kiosk()) ? 1 : 0;

  record.clear();
  QStringList reached;
  for (int i = 0; i < visible_buttons + 1; ++i) {
    press(Qt::Key_Down);
    reached << last_said();
  }
  // Round the page and back at the entry box.
  EXPECT_TRUE(reached.back().startsWith(QStringLiteral("Entry box")));
  reached.removeLast();
  reached.removeDuplicates();
  EXPECT_EQ(reached.size(), visible_buttons);
  const auto at = [&reached](const char* said) { return reached.indexOf(QString::fromUtf8(said)); };
  EXPECT_GE(at("Submit, button."), 0);
  EXPECT_LT(at("Submit, button."), at("Clear, button."));
  EXPECT_LT(at("Clear, button."), at("7, button."));
  EXPECT_LT(at("7, button."), at("8, button."));
  EXPECT_LT(at("0, button."), at("Hyphen, button."));
  EXPECT_LT(at("Hyphen, button."), at("Back, button."));
  EXPECT_LT(at("Audio, button."), at("English, button, selected."));
  EXPECT_GE(at("Español, button."), 0);

  press(Qt::Key_Up);
  EXPECT_EQ(last_said(), reached.back());
  press(Qt::Key_Tab);
  EXPECT_TRUE(last_said().startsWith(QStringLiteral("Entry box")));
  press(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(last_said(), reached.back());
}

// The number pad by keypad: each key typed is said alone, Back says what it took away, and
// Enter on Submit hands the entry on.
TEST_F(AudioGuideTest, TheNumberPadTypesAndSaysEachDigitAndSubmitHandsTheEntryOn) {
  press(Qt::Key_F1);
  go_to(QStringLiteral("4"));
  press(Qt::Key_Return);
  press(Qt::Key_Return);
  go_to(QStringLiteral("2"));
  press(Qt::Key_Return);
  EXPECT_EQ(kiosk().main_input->text(), QStringLiteral("442"));
  EXPECT_EQ(last_said(), QStringLiteral("2"));
  go_to(QStringLiteral("Back"));
  press(Qt::Key_Return);
  EXPECT_EQ(kiosk().main_input->text(), QStringLiteral("44"));
  EXPECT_EQ(last_said(), QStringLiteral("2 deleted."));
  // The field, reached again, says what it holds.
  go_to(QStringLiteral("Entry box for your pickup code"));
  EXPECT_TRUE(last_said().endsWith(QStringLiteral("it holds 4, 4.")));
  go_to(QStringLiteral("Submit"));
  press(Qt::Key_Return);
  EXPECT_EQ(entered, QStringList{QStringLiteral("44")});
}

TEST_F(AudioGuideTest, TypedKeysAreSpokenAndEnterInTheFieldHandsTheEntryOn) {
  press(Qt::Key_F1);
  QTest::keyClicks(kiosk().main_input, QStringLiteral("7-1"));
  EXPECT_EQ(record.texts().mid(record.texts().size() - 3), (QStringList{"7", "Hyphen", "1"}));
  press(Qt::Key_Return);
  EXPECT_EQ(entered, QStringList{QStringLiteral("7-1")});

  // A language touched rather than chosen by keypad builds the page anew, main input and all:
  // Enter in the new main input still hands its entry on.
  QPushButton* spanish = nullptr;
  for (auto* button : kiosk().findChildren<QPushButton*>(QStringLiteral("LanguageButton"))) {
    if (button->text() == QString::fromUtf8("Español")) spanish = button;
  }
  ASSERT_NE(spanish, nullptr);
  QTest::mouseClick(spanish, Qt::LeftButton);
  ASSERT_EQ(kiosk().current_language, QStringLiteral("es"));
  QTest::keyClicks(kiosk().main_input, QStringLiteral("1002"));
  press(Qt::Key_Return);
  EXPECT_EQ(entered, (QStringList{QStringLiteral("7-1"), QStringLiteral("1002")}));
}

TEST_F(AudioGuideTest, EscapeStopsTheVoiceAndEveryKeyInterruptsFirst) {
  press(Qt::Key_F1);
  const int before = record.interruptions();
  const auto said = record.texts().size();
  press(Qt::Key_Escape);
  EXPECT_EQ(record.interruptions(), before + 1);
  EXPECT_EQ(record.texts().size(), said);  // nothing more said
  EXPECT_TRUE(guide().active());           // nor the mode ended
  press(Qt::Key_Down);
  EXPECT_EQ(record.interruptions(), before + 2);
}

TEST_F(AudioGuideTest, F2AndF3ChangeTheVolumeWhichTheEndOfTheModeResets) {
  press(Qt::Key_F1);
  const int start = guide().speech().volume_step();
  EXPECT_EQ(start, SpeechService::kDefaultVolumeStep);
  press(Qt::Key_F2);
  EXPECT_EQ(guide().speech().volume_step(), start - 1);
  EXPECT_EQ(last_said(), QStringLiteral("Volume %1.").arg(start - 1));
  EXPECT_EQ(record.requests().back().volume_step, start - 1);
  for (int i = 0; i < SpeechService::kLoudest; ++i) press(Qt::Key_F3);
  EXPECT_EQ(guide().speech().volume_step(), SpeechService::kLoudest);
  EXPECT_EQ(last_said(), QStringLiteral("This is the loudest volume."));
  for (int i = 0; i < SpeechService::kLoudest; ++i) press(Qt::Key_F2);
  EXPECT_EQ(guide().speech().volume_step(), SpeechService::kSoftest);
  EXPECT_EQ(last_said(), QStringLiteral("This is the softest volume."));

  guide().stop();
  EXPECT_FALSE(guide().active());
  EXPECT_EQ(guide().speech().volume_step(), SpeechService::kDefaultVolumeStep);
}

// F4 darkens every window for privacy, the next one to open too, and shows them again.
TEST_F(AudioGuideTest, F4BlanksTheScreenAndShowsItAgain) {
  const auto blank_sheets = [] {
    int count = 0;
    for (ModalBackdrop* sheet : qApp->findChildren<ModalBackdrop*>()) count += sheet->isVisible() ? 1 : 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
      for (ModalBackdrop* sheet : window->findChildren<ModalBackdrop*>()) {
        if (sheet->isVisible() && sheet->geometry() == window->rect()) ++count;
      }
    }
    return count;
  };
  press(Qt::Key_F1);
  press(Qt::Key_F4);
  EXPECT_TRUE(guide().screen_blanked());
  EXPECT_GE(blank_sheets(), 1);
  EXPECT_EQ(last_said(), QStringLiteral("The screen is dark now. Press F4 to show it again."));
  press(Qt::Key_F4);
  EXPECT_FALSE(guide().screen_blanked());
  EXPECT_EQ(blank_sheets(), 0);

  press(Qt::Key_F4);
  guide().stop();  // the end of the mode shows the screen again
  EXPECT_FALSE(guide().screen_blanked());
  EXPECT_EQ(blank_sheets(), 0);
}

// A box that opens is said whole as it appears, with its button; Enter presses it.
TEST_F(AudioGuideTest, ABoxIsSaidAsItAppearsAndEnterPressesItsButton) {
  FlowWatchdog watchdog;
  ModalAnswerer answerer;
  kiosk().routes.pickup_code = [this](const QString&) {
    kiosk().show_error_message(QStringLiteral("Customer not found. Please contact staff for assistance."));
  };
  QStringList said_in_box;
  answerer.expect("Error", [this, &said_in_box](QWidget*) {
    QTest::qWait(50);
    said_in_box = record.texts();
    press(Qt::Key_Return);
  });
  press(Qt::Key_F1);
  record.clear();
  QTest::keyClick(kiosk().main_input, Qt::Key_Return);
  EXPECT_TRUE(answerer.all_used());
  ASSERT_GE(said_in_box.size(), 2);
  EXPECT_TRUE(said_in_box.join(' ').contains(QStringLiteral("Customer not found. Please contact staff for assistance.")));
  EXPECT_EQ(said_in_box.back(), QStringLiteral("OK, button."));
}

// Outside the mode the kiosk says nothing: not what is typed, not a box.
TEST_F(AudioGuideTest, NothingIsSpokenOutsideTheMode) {
  QTest::keyClicks(kiosk().main_input, QStringLiteral("0102"));
  press(Qt::Key_Down);
  EXPECT_TRUE(record.texts().isEmpty());
  press(Qt::Key_F1);
  guide().stop();
  record.clear();
  QTest::keyClicks(kiosk().main_input, QStringLiteral("1990"));
  EXPECT_TRUE(record.texts().isEmpty());
}

// A language chosen by keypad: the page is said again in it, and the voice changes with it.
TEST_F(AudioGuideTest, ALanguageChosenByKeypadIsSpokenFromThenOn) {
  press(Qt::Key_F1);
  go_to(QStringLiteral("Español"));
  record.clear();
  press(Qt::Key_Return);
  ASSERT_EQ(kiosk().current_language, QStringLiteral("es"));
  ASSERT_FALSE(record.requests().empty());
  for (const SpokenRequest& request : record.requests()) EXPECT_EQ(request.language, QStringLiteral("es"));
}

// The control reached is ringed on screen, and only that one: on the page, in a box, wherever
// the customer goes; the ring takes no touch, and it is gone with the mode.
TEST_F(AudioGuideTest, TheControlReachedIsRingedOnScreenAndNothingElse) {
  const auto rings_shown = [] {
    QList<QWidget*> rings;
    for (QWidget* widget : QApplication::allWidgets()) {
      if (widget->objectName() == QLatin1String("GuideMark") && widget->isVisible()) rings << widget;
    }
    return rings;
  };
  const auto expect_ringed = [&rings_shown](QWidget* control) {
    ASSERT_NE(control, nullptr);
    const QList<QWidget*> rings = rings_shown();
    ASSERT_EQ(rings.size(), 1);
    EXPECT_EQ(rings.front()->parentWidget(), control);
    EXPECT_EQ(rings.front()->geometry(), control->rect());
  };
  // The colour drawn at the middle of the control's left edge, `x` pixels in.
  const auto left_edge = [](QWidget* control, int x) {
    return control->grab().toImage().pixelColor(x, control->height() / 2);
  };
  const auto near = [](const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 60;
  };

  auto* submit = kiosk().findChild<QPushButton*>(QStringLiteral("SubmitButton"));
  ASSERT_NE(submit, nullptr);
  const QColor unringed = left_edge(submit, 4);
  EXPECT_TRUE(rings_shown().isEmpty());

  press(Qt::Key_F1);
  expect_ringed(kiosk().main_input);
  go_to(QStringLiteral("Submit"));
  expect_ringed(submit);
  EXPECT_TRUE(near(left_edge(submit, 1), Qt::black));
  EXPECT_TRUE(near(left_edge(submit, 4), QColor(0xFF, 0xD4, 0x00)));
  EXPECT_FALSE(near(unringed, QColor(0xFF, 0xD4, 0x00)));
  // A touch on the ring is a touch on the key.
  QWidget* page = submit->window();
  EXPECT_EQ(page->childAt(submit->mapTo(page, QPoint(4, submit->height() / 2))), submit);
  EXPECT_TRUE(kiosk().main_input->hasFocus()) << "reached, not chosen";

  // In a box, its button; back on the page once it has closed.
  FlowWatchdog watchdog;
  ModalAnswerer answerer;
  QString ringed_in_box;
  answerer.expect("Error", [&](QWidget* box) {
    QTest::qWait(50);
    const QList<QWidget*> rings = rings_shown();
    if (rings.size() == 1 && rings.front()->window() == box) {
      ringed_in_box = static_cast<QAbstractButton*>(rings.front()->parentWidget())->text();
    }
    press(Qt::Key_Return);
  });
  kiosk().show_error_message(QStringLiteral("Customer not found. Please contact staff for assistance."));
  EXPECT_EQ(ringed_in_box, QStringLiteral("OK"));
  // The page is said again, and ringed, once the box has gone and nothing else has opened: a
  // moment later, longer on a slow machine.
  for (int waited_ms = 0; rings_shown().size() != 1 && waited_ms < 10000; waited_ms += 20) QTest::qWait(20);
  ASSERT_EQ(rings_shown().size(), 1);
  EXPECT_EQ(rings_shown().front()->window(), kiosk().window());

  guide().stop();
  EXPECT_TRUE(rings_shown().isEmpty());
  EXPECT_EQ(guide().current_control(), nullptr);
}

// A kiosk without a speech engine runs as ever; F1 and the Audio button say in a box that audio
// guidance is not available, and the log says why once.
TEST(AudioGuideWithoutEngine, SaysItIsUnavailableAndLogsOnce) {
  LogCapture log;
  FlowWatchdog watchdog;
  KioskUnderTest screen;
  screen->set_speech_settings(SpeechSettings{QStringLiteral("none"), false});
  ModalAnswerer answerer;
  QString first;
  QString second;
  answerer.expect("Audio guidance", testing::record_text_and_accept(&first));
  answerer.expect("Audio guidance", testing::record_text_and_accept(&second));
  QTest::keyClick(screen->main_input, Qt::Key_F1);
  QTest::qWait(10);
  screen->findChild<QPushButton*>(QStringLiteral("AudioButton"))->click();
  EXPECT_TRUE(answerer.all_used());
  EXPECT_FALSE(screen->audio_guide->active());
  EXPECT_EQ(first, QStringLiteral("Audio guidance is not available on this kiosk. Please ask the pharmacy staff for help."));
  EXPECT_EQ(second, first);
  EXPECT_EQ(log.with_prefix("WARNING - No speech engine: audio guidance is unavailable").size(), 1);
}

}  // namespace
}  // namespace kiosk
