#pragma once
// VirtualPrinterWindow: the on-screen receipt, shown when there is no printer or it failed. The
// receipt's text and, for a known customer, its barcode, large enough to be scanned from the
// screen at the counter. Discarded once closed.

#include <QDialog>
#include <QImage>
#include <QString>

#include <optional>

class QLabel;
class QPushButton;
class QTextEdit;

namespace kiosk {

class VirtualPrinterWindow : public QDialog {
  Q_OBJECT

 public:
  // Shows `content` as read-only plain text above a "Close" button that accepts the dialog.
  explicit VirtualPrinterWindow(const QString& content, QWidget* parent = nullptr);
  // The same with the receipt's barcode: `barcode_image` is the image made for the printer
  // (light bars on a dark ground); it is shown as dark bars on white, each printer dot as at
  // least one screen pixel, in place of the content's placeholder line for it. `close_text`
  // labels the button (the kiosk passes it translated).
  VirtualPrinterWindow(const QString& content, const std::optional<QImage>& barcode_image, const QString& close_text,
                       QWidget* parent = nullptr);
  ~VirtualPrinterWindow() override;
  Q_DISABLE_COPY_MOVE(VirtualPrinterWindow)

  QTextEdit* text_area;                 // owned by the dialog
  QLabel* barcode_label = nullptr;      // owned by the dialog; nullptr without a barcode
  QPushButton* close_button = nullptr;  // owned by the dialog
};

}  // namespace kiosk
