#pragma once
// ModalBackdrop: a dimmed sheet over a window's whole area while a box or dialog is open on it,
// so that the customer sees at once where to touch; or, under "Are you still there?", a sheet so
// dark that nothing beneath it can be read. A child of that window; it follows the window's size
// and goes when it is destroyed (put one on the stack next to the modal call).
//
// Given the box it is for, it holds back the window's painting until the box has painted once:
// the window's change as a box opens (the backdrop come, the "One moment, please…" indicator gone)
// repaints the whole window, which would otherwise be painted first while the customer waits for
// the box.

#include <QPointer>
#include <QTimer>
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
  // that shows nothing. With `box`, the window is painted once `box` has painted (or at the latest
  // after kLongestHoldMs, or when the backdrop goes).
  explicit ModalBackdrop(QWidget* window, Shade shade = Shade::dim, QWidget* box = nullptr);
  ~ModalBackdrop() override;
  Q_DISABLE_COPY_MOVE(ModalBackdrop)

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  static constexpr int kLongestHoldMs = 100;
  void paint_window_again();

  Shade shade_;
  QPointer<QWidget> box_;
  QPointer<QWidget> held_window_;  // the window whose painting waits for the box; null once free
  QTimer release_;
};

}  // namespace kiosk
