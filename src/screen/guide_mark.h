#pragma once
// GuideMark: shows which control the audio guidance has reached, for a customer with some sight
// left and for whoever helps them: a ring just inside the control's edge, black outside and
// yellow within, so that it stands out on a white key, the green Submit key and the black keys of
// high contrast alike. The ring is a child of the control, over its face: it follows the control
// wherever it is drawn (a design drawn scaled too), changes no layout, and takes no touch.
// Reaching a control does not choose it, so the ring is not the keyboard focus: the box being
// typed into keeps its own marking.

#include <QObject>
#include <QPointer>

class QWidget;

namespace kiosk {

class GuideMark : public QObject {
  Q_OBJECT

 public:
  explicit GuideMark(QObject* parent);
  ~GuideMark() override;
  Q_DISABLE_COPY_MOVE(GuideMark)

  // Rings `control`, and nothing else; nullptr takes the ring away.
  void mark(QWidget* control);
  // The ring while one is shown, else nullptr.
  QWidget* ring() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> control_;
  QPointer<QWidget> ring_;
};

}  // namespace kiosk
