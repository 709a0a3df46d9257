#include "screen/virtual_printer_window.h"

#include "receipt/code128_barcode.h"
#include "receipt/receipt.h"
#include "receipt/receipt_text_raster.h"
#include "screen/dialog_window_flags.h"
#include "screen/readable_text.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kiosk {
namespace {

// The printer's image has two dots to a module, which a counter scanner reads from a screen; only
// a small symbol is enlarged, by whole multiples, so the receipt's text keeps its room.
constexpr int kBarcodeWidth = 300;
// At least about a dozen lines of the receipt in view, however short the screen.
constexpr int kTextAreaMinimumHeight = 220;

QPixmap screen_barcode(const QString& data, const QString& font_family) {
  const QImage image = render_code128(data, font_family);
  const int scale = std::max(1, kBarcodeWidth / std::max(1, image.width()));
  // Whole multiples and no smoothing: every bar keeps sharp edges and its width ratio.
  return QPixmap::fromImage(image.scaled(image.width() * scale, image.height() * scale, Qt::IgnoreAspectRatio,
                                         Qt::FastTransformation));
}

// Sizes `area` to show its whole text: as wide as its longest line, up to the readable width
// (a longer line wraps), and as tall as all its lines. The customer reads the number and the
// staff read their line at the bottom, so nothing may hide below a scroll bar that the screen
// has the room to show; `dialog` is the window it sits in, and is kept within its screen, the
// text area scrolling only where the screen is too short for the whole receipt.
void fit_text_area_to_text(QTextEdit* area, QDialog& dialog, int readable_width) {
  area->ensurePolished();
  QTextDocument* document = area->document();
  // The frame, and the vertical scroll bar's width kept free, so that text that still needs one
  // never gets narrower than measured.
  const int chrome = 2 * area->frameWidth();
  const int scroll_bar = area->verticalScrollBar()->sizeHint().width();
  const QRect room = usable_screen_area(dialog.screen());
  const QFontMetrics metrics(area->font());
  int longest_line = 0;
  for (const QString& line : area->toPlainText().split(QLatin1Char('\n'))) {
    longest_line = std::max(longest_line, metrics.horizontalAdvance(line));
  }
  const int margins = static_cast<int>(std::ceil(2 * document->documentMargin()));
  const int text_width =
      std::min(longest_line + margins + 1, std::min(readable_width, room.width() - 2 * chrome - 2 * scroll_bar));
  // Measured on a document of its own: the text area's document is laid out at the area's
  // present width, which the window has not yet been given.
  QTextDocument measure;
  measure.setDefaultFont(area->font());
  measure.setDocumentMargin(document->documentMargin());
  measure.setPlainText(area->toPlainText());
  measure.setTextWidth(text_width);
  const int text_height = static_cast<int>(std::ceil(measure.size().height())) + chrome;
  area->setMinimumWidth(text_width + chrome + scroll_bar);
  area->setMinimumHeight(std::max(kTextAreaMinimumHeight, text_height));
  // What the screen cannot hold comes off the text area, which then scrolls.
  dialog.layout()->activate();
  const int overflow = dialog.layout()->minimumSize().height() - room.height();
  if (overflow > 0) area->setMinimumHeight(std::max(kTextAreaMinimumHeight, area->minimumHeight() - overflow));
  // The window's own minimum, set before, would otherwise keep it smaller than its layout.
  dialog.layout()->activate();
  dialog.setMinimumSize(dialog.minimumSize().expandedTo(dialog.layout()->minimumSize()));
}

}  // namespace

VirtualPrinterWindow::VirtualPrinterWindow(const QString& content, QWidget* parent)
    : VirtualPrinterWindow(Receipt{{content}, std::nullopt, std::nullopt}, QString(), QStringLiteral("Close"), parent) {
  text_area->setPlainText(content);
  fit_text_area_to_text(text_area, *this, kReadableTextWidth);
}

VirtualPrinterWindow::VirtualPrinterWindow(const Receipt& receipt, const QString& barcode_font_family,
                                           const QString& close_text, QWidget* parent, int readable_width)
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
  fit_text_area_to_text(text_area, *this, readable_width);
}

VirtualPrinterWindow::~VirtualPrinterWindow() = default;

}  // namespace kiosk
