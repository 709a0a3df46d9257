/*
 * Stands in for the customer by polling for the active modal widget, recording its text and
 * accepting it. The timer also fires inside the nested event loop of a blocking exec(), which is
 * what lets the blocked code go on.
 */
#include "support/seen_by_customer.h"

#include "screen/virtual_printer_window.h"

#include <QApplication>
#include <QMessageBox>
#include <QTextEdit>

namespace kiosk::testing {

SeenByCustomer::SeenByCustomer() {
  timer_.setInterval(5);
  QObject::connect(&timer_, &QTimer::timeout, [this] { answer(QApplication::activeModalWidget()); });
  timer_.start();
}

void SeenByCustomer::answer(QWidget* window) {
  if (auto* box = qobject_cast<QMessageBox*>(window)) {
    const QString title = box->windowTitle();
    // A box with any other title is recorded as an error.
    const bool success = title == QLatin1String("T(Success)") || title == QLatin1String("Success");
    shown << (success ? QStringLiteral("success: ") : QStringLiteral("error: ")) + box->text();
    in_order << shown.back();
    // The callback runs before accept(), while the box still blocks the code that opened it.
    if (success && on_success) on_success();
    box->accept();
  } else if (auto* receipt = qobject_cast<VirtualPrinterWindow*>(window)) {
    on_screen << receipt->text_area->toPlainText() + (receipt->barcode_label ? kBarcodeShown : QString());
    in_order << QStringLiteral("window: ") + on_screen.back();
    receipt->accept();
  }
}

void translate_as_t(QHash<QString, QHash<QString, QString>>& translations, const QString& language) {
  QHash<QString, QString>& table = translations[language];
  // Only existing keys are rewritten: "Pay" reads T(Pay), and a language without a table gains an
  // empty one.
  for (auto text = table.begin(); text != table.end(); ++text) {
    text.value() = QStringLiteral("T(") + text.key() + QLatin1Char(')');
  }
}

}  // namespace kiosk::testing
