#pragma once
// VirtualPrinterWindow: the screen's renderer of a receipt, shown when there is no printer or it
// failed. The receipt's text, its check-in number on a line of its own and, for a known customer,
// its barcode, large enough to be scanned from the screen at the counter. Discarded once closed.

#include "screen/readable_text.h"

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QTextEdit;

namespace kiosk {

struct Receipt;

class VirtualPrinterWindow : public QDialog {
  Q_OBJECT

 public:
  // Shows `content` as read-only plain text above a "Close" button that accepts the dialog.
  explicit VirtualPrinterWindow(const QString& content, QWidget* parent = nullptr);
  // The on-screen receipt of `receipt`: its lines, an empty line and "Check-in Number: " with
  // the number ("None" without one); below them its barcode (with barcode data), drawn in
  // `barcode_font_family` as the printer's is, dark bars on white, each printer dot as at least
  // one screen pixel. `close_text` labels the button (the kiosk passes it translated). A line
  // wraps past `readable_width` pixels (wider with larger type). Throws BarcodeError for data
  // Code 128 cannot carry.
  VirtualPrinterWindow(const Receipt& receipt, const QString& barcode_font_family, const QString& close_text,
                       QWidget* parent = nullptr, int readable_width = kReadableTextWidth);
  ~VirtualPrinterWindow() override;
  Q_DISABLE_COPY_MOVE(VirtualPrinterWindow)

  QTextEdit* text_area;                 // owned by the dialog
  QLabel* barcode_label = nullptr;      // owned by the dialog; nullptr without a barcode
  QPushButton* close_button = nullptr;  // owned by the dialog
};

}  // namespace kiosk
