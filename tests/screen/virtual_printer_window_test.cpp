#include "screen/virtual_printer_window.h"

#include "support/modal_answerer.h"

#include <QTextEdit>

#include <gtest/gtest.h>

namespace kiosk {
namespace {

using testing::ModalAnswerer;

TEST(VirtualPrinterWindow, IsAParentlessReadOnlyTextWindowClosedByItsButton) {
  VirtualPrinterWindow window(QStringLiteral("line 1\n<i>line 2</i>"));
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Virtual Printer Output"));
  EXPECT_EQ(window.minimumSize(), QSize(400, 600));
  EXPECT_EQ(window.parentWidget(), nullptr);
  ASSERT_NE(window.text_area, nullptr);
  EXPECT_TRUE(window.text_area->isReadOnly());
  EXPECT_EQ(window.text_area->toPlainText(), QStringLiteral("line 1\n<i>line 2</i>"));

  ModalAnswerer answerer;
  answerer.expect(QStringLiteral("Virtual Printer Output"), ModalAnswerer::click_button(QStringLiteral("Close")));
  EXPECT_EQ(window.exec(), QDialog::Accepted);
  EXPECT_TRUE(answerer.all_used());
}

}  // namespace
}  // namespace kiosk
