#pragma once
// ScaledDesignView: shows a fixed-size design widget (the kiosk's enclosure) uniformly scaled
// down, on a screen smaller than the design. Qt paints no device pixel ratio below 1, so there
// the design is drawn through this one transform instead; touches and keys reach the widgets as
// usual, and their positions on the screen (mapToGlobal) include the scale. The view owns the
// design widget (through its scene) from construction on.

#include <QGraphicsView>

class QGraphicsProxyWidget;

namespace kiosk {

class ScaledDesignView : public QGraphicsView {
  Q_OBJECT

 public:
  // Takes `design` (a widget of fixed size; it loses its parent) into the view's scene, scaled
  // by `scale` (0 < scale <= 1). The view is exactly as large as the scaled design and paints
  // nothing of its own, so what lies behind it shows through the design's translucent parts.
  ScaledDesignView(QWidget* design, double scale, QWidget* parent);
  ~ScaledDesignView() override;
  Q_DISABLE_COPY_MOVE(ScaledDesignView)

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QGraphicsProxyWidget* proxy_ = nullptr;  // owned by the scene
};

// The widget that shows `widget`'s window on the screen: that window itself, or, for a widget
// inside a ScaledDesignView, the view (whose visibility and enabled state are the ones that count).
QWidget* shown_widget(QWidget* widget);

// The top-level window that `widget` is shown in: its own window, or, for a widget inside a
// ScaledDesignView, the window of that view.
QWidget* shown_window(QWidget* widget);

// The widget with the keyboard focus: QApplication::focusWidget(), except that where it is a
// ScaledDesignView (Qt names the view that draws the design) the widget focused inside the design.
QWidget* focused_widget();

}  // namespace kiosk
