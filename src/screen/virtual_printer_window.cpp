#include "screen/virtual_printer_window.h"

#include "screen/dialog_window_flags.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace kiosk {
namespace {

// The line the receipt's composition puts where the printer would print the barcode.
const QString kBarcodePlaceholder = QStringLiteral("\n[Barcode Image would be printed here]");

// The printer's image has two dots to a module, which a counter scanner reads from a screen; only
// a small symbol is enlarged, by whole multiples, so the receipt's text keeps its room.
constexpr int kBarcodeWidth = 300;
// About a dozen lines of the receipt in view without scrolling.
constexpr int kTextAreaMinimumHeight = 220;

QPixmap screen_barcode(const QImage& printed) {
  QImage image = printed.convertToFormat(QImage::Format_RGB32);
  image.invertPixels();  // back to dark bars on a light ground
  const int scale = std::max(1, kBarcodeWidth / std::max(1, image.width()));
  // Whole multiples and no smoothing: every bar keeps sharp edges and its width ratio.
  return QPixmap::fromImage(image.scaled(image.width() * scale, image.height() * scale, Qt::IgnoreAspectRatio,
                                         Qt::FastTransformation));
}

}  // namespace

VirtualPrinterWindow::VirtualPrinterWindow(const QString& content, QWidget* parent)
    : VirtualPrinterWindow(content, std::nullopt, QStringLiteral("Close"), parent) {}

VirtualPrinterWindow::VirtualPrinterWindow(const QString& content, const std::optional<QImage>& barcode_image,
                                           const QString& close_text, QWidget* parent)
    : QDialog(parent, kDialogWindowFlags), text_area(new QTextEdit(this)) {
  setWindowTitle(QStringLiteral("Virtual Printer Output"));
  setMinimumSize(400, 600);

  const bool show_barcode = barcode_image && !barcode_image->isNull();
  QString text = content;
  if (show_barcode && text.endsWith(kBarcodePlaceholder)) text.chop(kBarcodePlaceholder.size());
  text_area->setReadOnly(true);
  text_area->setMinimumHeight(kTextAreaMinimumHeight);
  text_area->setPlainText(text);
  close_button = new QPushButton(close_text, this);
  close_button->setObjectName(QStringLiteral("ReceiptCloseButton"));
  close_button->setMinimumHeight(60);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text_area, 1);
  if (show_barcode) {
    barcode_label = new QLabel(this);
    barcode_label->setObjectName(QStringLiteral("ReceiptBarcode"));
    barcode_label->setPixmap(screen_barcode(*barcode_image));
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
