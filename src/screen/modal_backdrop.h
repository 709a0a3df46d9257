#pragma once
// ModalBackdrop: a dimmed sheet over a window's whole area while a box or dialog is open on it,
// so that the customer sees at once where to touch; or, under "Are you still there?", a sheet so
// dark that nothing beneath it can be read. A child of that window; it follows the window's size
// and goes when it is destroyed (put one on the stack next to the modal call).

#include <QWidget>

namespace kiosk {

class ModalBackdrop : public QWidget {
  Q_OBJECT

 public:
  // dim: the page stays recognisable behind a box. conceal: no text beneath stays readable (a
  // customer who walked away left their name on screen). blank: nothing at all shows through (a
  // customer listening to the audio guidance keeps the screen dark for privacy).
  enum class Shade { dim, conceal, blank };

  // Covers `window` (a top-level widget) above all its other children. nullptr makes a backdrop
  // that shows nothing.
  explicit ModalBackdrop(QWidget* window, Shade shade = Shade::dim);
  ~ModalBackdrop() override;
  Q_DISABLE_COPY_MOVE(ModalBackdrop)

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Shade shade_;
};

}  // namespace kiosk
