#pragma once
// ModalBackdrop: a dimmed sheet over a window's whole area while a box or dialog is open on it,
// so that the customer sees at once where to touch. A child of that window; it follows the
// window's size and goes when it is destroyed (put one on the stack next to the modal call).

#include <QWidget>

namespace kiosk {

class ModalBackdrop : public QWidget {
  Q_OBJECT

 public:
  // Covers `window` (a top-level widget) above all its other children. nullptr makes a backdrop
  // that shows nothing.
  explicit ModalBackdrop(QWidget* window);
  ~ModalBackdrop() override;
  Q_DISABLE_COPY_MOVE(ModalBackdrop)

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace kiosk
