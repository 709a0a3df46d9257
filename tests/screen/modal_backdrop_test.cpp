// The backdrop holds its window's painting back only until its box has painted: the window is
// never left unpainted, whether the box paints, never shows, or goes first.
#include "screen/modal_backdrop.h"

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
