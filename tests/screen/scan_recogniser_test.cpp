// The scanner's burst against a person's typing, with key events delivered through the window
// as the platform delivers them: a scanner's keys one right after the other, a person's with a
// pause before each. The table's keys carry time stamps of the test's own (WindowKeys), so that a
// busy machine cannot turn a burst into typing or typing into a burst.
#include "screen/scan_recogniser.h"
#include "screen/wait_indicator.h"
#include "support/window_keys.h"

#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <future>

namespace kiosk {
namespace {

using testing::WindowKeys;

// A person's pace: well above the gap of a scan.
constexpr int kPersonKeyMs = 3 * kScanKeyGapMs;
// From one entry of a table to the next, by the keys' time stamps.
constexpr int kBetweenEntriesMs = 1000;

// What a window of the kiosk looks like to a key: a field with the focus, and a default button
// that Enter presses.
class Window : public ::testing::Test {
 public:
  Window() {
    auto* layout = new QVBoxLayout(&dialog);
    field = new QLineEdit(&dialog);
    button = new QPushButton(QStringLiteral("Yes"), &dialog);
    button->setDefault(true);
    layout->addWidget(field);
    layout->addWidget(button);
    dialog.show();
    dialog.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    field->setFocus();
    keys = WindowKeys(dialog.windowHandle());
  }

  QWindow* window() { return dialog.windowHandle(); }

  // Types `text` as a scanner does: every key right after the last, capitals with Shift.
  void burst(const QString& text) { keys.type(text, WindowKeys::kScannerGapMs); }
  // Types `text` as a person does: a pause before every key.
  void type(const QString& text) { keys.type(text, kPersonKeyMs); }
  void enter() { keys.enter(); }
  // The texts of the scans told so far.
  QStringList scanned() const {
    QStringList texts;
    for (const QList<QVariant>& scan : scans) texts << scan.at(0).toString();
    return texts;
  }
  // Long enough for anything held back to have been handed on.
  static void settle() { QTest::qWait(4 * kScanKeyGapMs); }

  ScanRecogniser recogniser{nullptr};
  QSignalSpy scans{&recogniser, &ScanRecogniser::scanned};
  QDialog dialog;
  QLineEdit* field = nullptr;
  QPushButton* button = nullptr;
  WindowKeys keys{nullptr};
};

TEST_F(Window, TellsAScanFromTyping) {
  struct Case {
    const char* label;
    std::function<void(Window&)> keys;
    QStringList want_scans;
    QString want_field;
    int want_presses;  // of the default button
  };
  const Case cases[] = {
      {"a document barcode", [](Window& w) { w.burst("1-12345"); w.enter(); }, {"1-12345"}, "", 0},
      {"capitals typed with Shift", [](Window& w) { w.burst("AB-12c"); w.enter(); }, {"AB-12c"}, "", 0},
      {"the shortest scan", [](Window& w) { w.burst("1-2"); w.enter(); }, {"1-2"}, "", 0},
      {"two quick keys and Enter", [](Window& w) { w.burst("12"); w.enter(); }, {}, "12", 1},
      {"a person typing", [](Window& w) { w.type("1234"); w.keys.press(Qt::Key_Return, kPersonKeyMs); }, {}, "1234", 1},
      {"a pause before Enter", [](Window& w) { w.burst("1-12345"); w.keys.press(Qt::Key_Return, kPersonKeyMs); },
       {}, "1-12345", 1},
      {"a quick entry without Enter", [](Window& w) { w.burst("0307"); }, {}, "0307", 0},
      {"a pause inside", [](Window& w) { w.burst("1-1"); w.keys.pause(kPersonKeyMs); w.burst("2345"); w.enter(); },
       {"2345"}, "1-1", 0},
      {"Backspace inside", [](Window& w) { w.burst("12"); w.keys.press(Qt::Key_Backspace, WindowKeys::kScannerGapMs);
         w.burst("3"); w.enter(); }, {}, "13", 1},
      // The screen took the keys late (its own timer handed the first ones on as typing), but
      // their time stamps say the burst went on: a scan, and its Enter presses nothing.
      {"a busy screen inside", [](Window& w) { w.burst("1-12"); WindowKeys::pause_for_real(4 * kScanKeyGapMs);
         w.burst("345"); w.enter(); }, {"1-12345"}, "1-12", 0},
      {"a busy screen before Enter", [](Window& w) { w.burst("1-12345"); WindowKeys::pause_for_real(4 * kScanKeyGapMs);
         w.enter(); }, {"1-12345"}, "1-12345", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    keys.pause(kBetweenEntriesMs);
    field->clear();
    scans.clear();
    QSignalSpy presses(button, &QPushButton::clicked);
    c.keys(*this);
    settle();
    EXPECT_EQ(scanned(), c.want_scans);
    EXPECT_EQ(field->text(), c.want_field);
    EXPECT_EQ(presses.count(), c.want_presses);
  }
}

// While a database step runs the screen takes no input: the keys that arrive reach nothing, not
// even once the step is over, but a scan among them is still told, also one that goes on after
// the step has ended.
TEST_F(Window, WhileTheScreenWaitsKeysReachNothingButAScanIsTold) {
  WaitIndicator indicator(&dialog);
  indicator.set_key_judge([this](const QKeyEvent* key) { recogniser.judge_dropped_key(key); });
  struct Case {
    const char* label;
    std::function<void(Window&)> during;  // keys while the step runs
    std::function<void(Window&)> after;   // keys once it has ended
    QStringList want_scans;
  };
  const auto nothing = [](Window&) {};
  const Case cases[] = {
      {"a scan", [](Window& w) { w.burst("1-12345"); w.enter(); }, nothing, {"1-12345"}},
      {"a person typing", [](Window& w) { w.type("1234"); w.keys.press(Qt::Key_Return, kPersonKeyMs); }, nothing, {}},
      {"quick keys as the step ends", [](Window& w) { w.burst("12"); }, nothing, {}},
      {"a scan that ends after the step", [](Window& w) { w.burst("1-12"); },
       [](Window& w) { w.burst("345"); w.enter(); }, {"1-12345"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    keys.pause(kBetweenEntriesMs);
    field->clear();
    scans.clear();
    QSignalSpy presses(button, &QPushButton::clicked);
    std::promise<void> keys_sent;
    std::future<void> sent = keys_sent.get_future();
    QTimer::singleShot(0, &dialog, [&] {
      c.during(*this);
      keys_sent.set_value();
    });
    indicator.run(QStringLiteral("One moment"), [&sent] { sent.wait(); });
    c.after(*this);
    settle();
    EXPECT_EQ(scanned(), c.want_scans);
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(presses.count(), 0);
  }
}

// A key held down repeats faster than anyone types; that is still the person.
TEST_F(Window, AKeyHeldDownIsTyping) {
  QSignalSpy presses(button, &QPushButton::clicked);
  QTest::keyPress(window(), '7');
  for (int i = 0; i < 3; ++i) qt_handleKeyEvent(window(), QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, "7", true);
  QTest::keyRelease(window(), '7');
  enter();
  settle();
  EXPECT_EQ(scans.count(), 0);
  EXPECT_EQ(field->text(), "7777");
  EXPECT_EQ(presses.count(), 1);
}

// The keys a person typed quickly reach the field in their order, releases after their presses.
TEST_F(Window, HeldKeysArriveInTheirOrder) {
  struct Seen {
    QEvent::Type type;
    int key;
  };
  std::vector<Seen> seen;
  class Recorder : public QObject {
   public:
    explicit Recorder(std::vector<Seen>& seen) : seen_(seen) {}
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        seen_.push_back({event->type(), static_cast<QKeyEvent*>(event)->key()});
      }
      return false;
    }
    std::vector<Seen>& seen_;
  } recorder(seen);
  field->installEventFilter(&recorder);
  // Rolled over: the second key goes down before the first comes up.
  QTest::keyPress(window(), '4');
  QTest::keyPress(window(), '5');
  QTest::keyRelease(window(), '4');
  QTest::keyRelease(window(), '5');
  settle();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].type, QEvent::KeyPress);
  EXPECT_EQ(seen[0].key, Qt::Key_4);
  EXPECT_EQ(seen[1].type, QEvent::KeyPress);
  EXPECT_EQ(seen[1].key, Qt::Key_5);
  EXPECT_EQ(seen[2].type, QEvent::KeyRelease);
  EXPECT_EQ(seen[2].key, Qt::Key_4);
  EXPECT_EQ(field->text(), "45");
}

// A window that closes while it still has keys held takes none of them, and nothing breaks.
TEST_F(Window, AWindowThatClosedTakesNoHeldKeys) {
  auto* other = new QDialog;
  auto* other_field = new QLineEdit(other);
  other->show();
  other->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(other));
  other_field->setFocus();
  QTest::keyClick(other->windowHandle(), '9');
  delete other;
  settle();
  EXPECT_EQ(scans.count(), 0);
  EXPECT_EQ(field->text(), "");
}

// Keys sent to a widget directly, not through a window, are none of the recogniser's business.
TEST_F(Window, KeysSentToAWidgetPassUnjudged) {
  QTest::keyClicks(field, "1-12345");
  EXPECT_EQ(field->text(), "1-12345");
  QSignalSpy presses(button, &QPushButton::clicked);
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(scans.count(), 0);
  EXPECT_EQ(presses.count(), 1);
}

}  // namespace
}  // namespace kiosk
