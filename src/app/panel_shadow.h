#pragma once
// PanelShadow: the soft shadow around a fixed-size panel, drawn by a sibling widget that sits
// just beneath the panel. The blur is computed once, for the panel's four corners, into a small
// cached pixmap; every later paint only copies its pieces (the edges stretched between the
// corners). It is computed again only when the panel's size or style changes.
// The panel and the shadow share a parent, which owns both; the shadow follows the panel.

#include <QColor>
#include <QMargins>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QWidget>

namespace kiosk {

class PanelShadow final : public QWidget {
  Q_OBJECT

 public:
  // A shadow of `panel` (which must have a parent widget; the shadow becomes its sibling and is
  // stacked under it) with the look of a drop-shadow effect of that blur radius, colour and
  // offset. Mouse and keyboard pass through it.
  PanelShadow(QWidget* panel, qreal blur_radius, const QColor& color, const QPointF& offset);
  Q_DISABLE_COPY_MOVE(PanelShadow)

  // The shadow as last rendered: its four corners and a slice of each edge between them,
  // transparent where the panel covers it. Null before the first paint.
  const QPixmap& shadow_pixmap() const { return shadow_; }
  // How many times the blur has been computed since construction.
  int renders() const { return renders_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Where the shadow reaches around the panel, in the panel's own coordinates.
  QRect reach() const;
  void follow_panel();
  void render_shadow();

  QPointer<QWidget> panel_;
  qreal blur_radius_;
  QColor color_;
  QPointF offset_;
  QPixmap shadow_;
  QMargins pieces_;  // the corner pieces of shadow_, in this widget's pixels
  int renders_ = 0;
};

}  // namespace kiosk
