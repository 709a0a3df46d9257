#include "screen/virtual_printer_window.h"

#include "receipt/code128_barcode.h"
#include "receipt/receipt.h"
#include "receipt/receipt_text_raster.h"
#include "screen/dialog_window_flags.h"
#include "screen/readable_text.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace kiosk {
namespace {

// The printer's image has two dots to a module, which a counter scanner reads from a screen; only
// a small symbol is enlarged, by whole multiples, so the receipt's text keeps its room.
constexpr int kBarcodeWidth = 300;
// About a dozen lines of the receipt in view without scrolling.
constexpr int kTextAreaMinimumHeight = 220;

QPixmap screen_barcode(const QString& data, const QString& font_family) {
  const QImage image = render_code128(data, font_family);
  const int scale = std::max(1, kBarcodeWidth / std::max(1, image.width()));
  // Whole multiples and no smoothing: every bar keeps sharp edges and its width ratio.
  return QPixmap::fromImage(image.scaled(image.width() * scale, image.height() * scale, Qt::IgnoreAspectRatio,
                                         Qt::FastTransformation));
}

}  // namespace

VirtualPrinterWindow::VirtualPrinterWindow(const QString& content, QWidget* parent)
    : VirtualPrinterWindow(Receipt{{content}, std::nullopt, std::nullopt}, QString(), QStringLiteral("Close"), parent) {
  text_area->setPlainText(content);
}

VirtualPrinterWindow::VirtualPrinterWindow(const Receipt& receipt, const QString& barcode_font_family,
                                           const QString& close_text, QWidget* parent)
    : QDialog(parent, kDialogWindowFlags), text_area(new QTextEdit(this)) {
  setWindowTitle(QStringLiteral("Virtual Printer Output"));
  // The designed 400 x 600, less on a display too short for it (its text area scrolls).
  setMinimumSize(400, std::min(600, usable_screen_area(screen()).height()));

  text_area->setReadOnly(true);
  text_area->setMinimumHeight(kTextAreaMinimumHeight);
  text_area->setPlainText(receipt.text() + QStringLiteral("\n\n") + checkin_number_line(receipt.checkin_number, receipt.number_label, receipt.no_number));
  close_button = new QPushButton(close_text, this);
  close_button->setObjectName(QStringLiteral("ReceiptCloseButton"));
  close_button->setMinimumHeight(60);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text_area, 1);
  if (receipt.barcode_data) {
    barcode_label = new QLabel(this);
    barcode_label->setObjectName(QStringLiteral("ReceiptBarcode"));
    barcode_label->setPixmap(screen_barcode(*receipt.barcode_data, barcode_font_family));
    barcode_label->setAlignment(Qt::AlignCenter);
    // A white quiet zone around the symbol whatever the page's colours.
    barcode_label->setStyleSheet(QStringLiteral("background-color: #FFFFFF; padding: 16px;"));
    layout->addWidget(barcode_label, 0, Qt::AlignHCenter);
  }
  layout->addWidget(close_button);
  connect(close_button, &QPushButton::clicked, this, &QDialog::accept);
}

VirtualPrinterWindow::~VirtualPrinterWindow() = default;

}  // namespace kiosk
