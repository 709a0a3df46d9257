#include "screen/virtual_printer_window.h"

#include "receipt/application_font.h"
#include "receipt/code128_barcode.h"
#include "receipt/receipt.h"
#include "support/code128_reader.h"
#include "support/modal_answerer.h"
#include "support/receipt_font.h"
#include "support/zbarimg_scan.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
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

// Without a printer staff scan the receipt's barcode from the screen: a screenshot of the window
// decodes to the receipt's data, the text ends with the number's line, and Close is a large,
// translated key.
// The tests' own reader scans the screenshot everywhere; zbarimg, where installed, as well.
TEST(VirtualPrinterWindow, ShowsTheBarcodeThatStaffScanFromTheScreen) {
  const ApplicationFont font(testing::receipt_font_path());
  const QString data = receipt_barcode_data(QStringLiteral("1001"));
  VirtualPrinterWindow window(Receipt{{QStringLiteral("Brindlow Drugs")}, 7, data}, font.family(),
                              QStringLiteral("Cerrar"));
  EXPECT_EQ(window.text_area->toPlainText(), QStringLiteral("Brindlow Drugs\n\nCheck-in Number: 7"));
  ASSERT_NE(window.barcode_label, nullptr);
  ASSERT_NE(window.close_button, nullptr);
  EXPECT_EQ(window.close_button->text(), QStringLiteral("Cerrar"));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_GE(window.close_button->height(), 44);

  const QImage screenshot = window.grab().toImage();
  EXPECT_EQ(testing::find_code128(screenshot), data);

  if (const auto scanned = testing::zbarimg_scan(screenshot)) {
    EXPECT_EQ(*scanned, data);
  }
}

// A receipt for a new customer has no barcode, and its text stays as it was composed.
TEST(VirtualPrinterWindow, WithoutABarcodeShowsTheWholeText) {
  VirtualPrinterWindow window(Receipt{{QStringLiteral("a")}, std::nullopt, std::nullopt}, QString(),
                              QStringLiteral("Close"));
  EXPECT_EQ(window.barcode_label, nullptr);
  EXPECT_EQ(window.text_area->toPlainText(), QStringLiteral("a\n\nCheck-in Number: None"));
}

}  // namespace
}  // namespace kiosk
