#pragma once
// VirtualPrinterWindow: the on-screen receipt, shown when there is no printer or it failed. A
// window of its own (no parent by default), discarded once closed.

#include <QDialog>

class QTextEdit;

namespace kiosk {

class VirtualPrinterWindow : public QDialog {
  Q_OBJECT

 public:
  // Shows `content` as read-only plain text above a "Close" button that accepts the dialog.
  explicit VirtualPrinterWindow(const QString& content, QWidget* parent = nullptr);
  ~VirtualPrinterWindow() override;
  Q_DISABLE_COPY_MOVE(VirtualPrinterWindow)

  QTextEdit* text_area;  // owned by the dialog
};

}  // namespace kiosk
