#include "screen/virtual_printer_window.h"

#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace kiosk {

VirtualPrinterWindow::VirtualPrinterWindow(const QString& content, QWidget* parent)
    : QDialog(parent), text_area(new QTextEdit(this)) {
  setWindowTitle(QStringLiteral("Virtual Printer Output"));
  setMinimumSize(400, 600);

  text_area->setReadOnly(true);
  text_area->setPlainText(content);
  auto* close_button = new QPushButton(QStringLiteral("Close"), this);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text_area);
  layout->addWidget(close_button);
  connect(close_button, &QPushButton::clicked, this, &QDialog::accept);
}

VirtualPrinterWindow::~VirtualPrinterWindow() = default;

}  // namespace kiosk
