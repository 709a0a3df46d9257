// The backdrop holds its window's painting back only until its box has painted: the window is
// never left unpainted, whether the box paints, never shows, or goes first.
#include "screen/modal_backdrop.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace kiosk {
namespace {

// Counts the paint events of the widget it watches.
class PaintCount : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

class BackdropHold : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(640, 480);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    box.resize(200, 100);
    box.installEventFilter(&box_paints);
  }

  QWidget window;
  QDialog box{&window};
  PaintCount box_paints;
};

TEST_F(BackdropHold, TheWindowIsPaintedAgainOnceTheBoxHasPainted) {
  const ModalBackdrop backdrop(&window, ModalBackdrop::Shade::dim, &box);
  EXPECT_FALSE(window.updatesEnabled());
  EXPECT_TRUE(backdrop.isVisible());
  box.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.updatesEnabled(); }, 5000));
  EXPECT_GT(box_paints.paints, 0);
}

// The window really is painted again, the backdrop with it, also when something on it changed
// while its painting was held (a field emptied, the "One moment, please…" veil gone): the window
// then has a region waiting to be painted already, and a repaint merely asked for later never came.
TEST_F(BackdropHold, TheBackdropIsPaintedOnceTheBoxHasPaintedAfterAChangeWhileHeld) {
  QWidget veil(&window);
  veil.setGeometry(window.rect());
  veil.show();
  QTest::qWait(50);
  for (const bool change_while_held : {false, true}) {
    SCOPED_TRACE(change_while_held ? "a change while held" : "no change");
    ModalBackdrop backdrop(&window, ModalBackdrop::Shade::dim, &box);
    PaintCount backdrop_paints;
    backdrop.installEventFilter(&backdrop_paints);
    if (change_while_held) {
      veil.setVisible(!veil.isVisible());
      QCoreApplication::processEvents();  // the window's repaint comes, and is held
    }
    box.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.updatesEnabled(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return backdrop_paints.paints > 0; }, 1000));
    box.hide();
  }
}

TEST_F(BackdropHold, ABoxThatNeverShowsHoldsTheWindowOnlyBriefly) {
  const ModalBackdrop backdrop(&window, ModalBackdrop::Shade::dim, &box);
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.updatesEnabled(); }, 5000));
  EXPECT_EQ(box_paints.paints, 0);
}

TEST_F(BackdropHold, TheWindowIsFreeWhenTheBackdropGoesAndABoxOverABoxLeavesItToTheFirst) {
  auto first = std::make_unique<ModalBackdrop>(&window, ModalBackdrop::Shade::dim, &box);
  QDialog second_box(&window);
  {
    const ModalBackdrop second(&window, ModalBackdrop::Shade::dim, &second_box);
    EXPECT_FALSE(window.updatesEnabled());
  }
  // The second never held the window, so its end does not free it.
  EXPECT_FALSE(window.updatesEnabled());
  first.reset();
  EXPECT_TRUE(window.updatesEnabled());
}

TEST_F(BackdropHold, WithoutABoxNothingIsHeld) {
  const ModalBackdrop backdrop(&window);
  EXPECT_TRUE(window.updatesEnabled());
  EXPECT_TRUE(backdrop.isVisible());
}

}  // namespace
}  // namespace kiosk
