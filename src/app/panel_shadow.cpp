#include "app/panel_shadow.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <qdrawutil.h>

#include <algorithm>
#include <memory>

namespace kiosk {
namespace {

// Qt's own drop-shadow effect, so that the cached shadow has exactly the look of the effect it
// replaces (the same blur, the same reach beyond the panel).
std::unique_ptr<QGraphicsDropShadowEffect> shadow_effect(qreal blur_radius, const QColor& color,
                                                         const QPointF& offset) {
  auto effect = std::make_unique<QGraphicsDropShadowEffect>();
  effect->setBlurRadius(blur_radius);
  effect->setColor(color);
  effect->setOffset(offset);
  return effect;
}

}  // namespace

PanelShadow::PanelShadow(QWidget* panel, qreal blur_radius, const QColor& color, const QPointF& offset)
    : QWidget(panel->parentWidget()), panel_(panel), blur_radius_(blur_radius), color_(color), offset_(offset) {
  setObjectName(QStringLiteral("PanelShadow"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  panel->installEventFilter(this);
  follow_panel();
  stackUnder(panel);
  setVisible(panel->isVisibleTo(parentWidget()));
}

QRect PanelShadow::reach() const {
  return shadow_effect(blur_radius_, color_, offset_)->boundingRectFor(QRectF(panel_->rect())).toAlignedRect();
}

void PanelShadow::follow_panel() {
  if (!panel_) return;
  setGeometry(reach().translated(panel_->pos()));
}

bool PanelShadow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == panel_) {
    switch (event->type()) {
      case QEvent::Resize:
      case QEvent::StyleChange:
      case QEvent::PaletteChange:
        shadow_ = QPixmap();
        follow_panel();
        update();
        break;
      case QEvent::Move:
        follow_panel();
        break;
      case QEvent::Show:
        show();
        stackUnder(panel_);
        break;
      case QEvent::Hide:
        hide();
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void PanelShadow::render_shadow() {
  const qreal ratio = devicePixelRatioF();
  const QSize panel = panel_->size();
  const QRect area = reach();
  // How far the shadow reaches beyond each edge of the panel.
  const QMargins beyond(-area.left(), -area.top(), area.right() - (panel.width() - 1),
                        area.bottom() - (panel.height() - 1));
  const auto blank = [&](const QSize& size) {
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
  };

  // Along a straight edge the shadow is the same everywhere, so only a stand-in panel made of the
  // real panel's four corners is blurred, each corner block wide enough that the blur of one
  // never reaches the middle between two: a few hundred pixels square instead of the whole panel.
  const int reach_out = std::max({beyond.left(), beyond.top(), beyond.right(), beyond.bottom()});
  const int corner = std::min({2 * reach_out + 8, (panel.width() - 1) / 2, (panel.height() - 1) / 2});
  // The four corner blocks with one column and one row of straight edge between them.
  const QSize small(2 * corner + 1, 2 * corner + 1);
  QImage shape = blank(small);
  // The panel's own painting (its style-sheet background and frame) without its children: the
  // shape that casts the shadow, as the effect saw it.
  const int right = panel.width() - corner;
  const int bottom = panel.height() - corner;
  const struct {
    QRect from;
    QPoint to;
  } blocks[] = {
      {QRect(0, 0, corner + 1, corner + 1), QPoint(0, 0)},
      {QRect(right, 0, corner, corner + 1), QPoint(corner + 1, 0)},
      {QRect(0, bottom, corner + 1, corner), QPoint(0, corner + 1)},
      {QRect(right, bottom, corner, corner), QPoint(corner + 1, corner + 1)},
  };
  for (const auto& block : blocks) panel_->render(&shape, block.to, QRegion(block.from), QWidget::RenderFlags());

  // The effect draws the shape over its shadow...
  const QRect small_area = QRect(QPoint(0, 0), small).marginsAdded(beyond);
  QGraphicsScene scene;
  QGraphicsPixmapItem* item = scene.addPixmap(QPixmap::fromImage(shape));
  item->setGraphicsEffect(shadow_effect(blur_radius_, color_, offset_).release());  // the item owns it
  scene.setSceneRect(small_area);
  QImage composed = blank(small_area.size());
  QImage shape_alone = blank(small_area.size());
  {
    QPainter painter(&composed);
    scene.render(&painter, QRectF(QPointF(0, 0), QSizeF(small_area.size())), QRectF(small_area));
  }
  {
    QPainter painter(&shape_alone);
    painter.drawImage(-small_area.topLeft(), shape);
  }

  // ...and the panel paints itself over whatever lies beneath it, so keep only the shadow: with
  // premultiplied colours, composed = shape + (1 - shape alpha) * shadow. Where the shape is
  // opaque the panel covers the shadow entirely.
  for (int y = 0; y < composed.height(); ++y) {
    auto* out = reinterpret_cast<QRgb*>(composed.scanLine(y));
    const auto* in = reinterpret_cast<const QRgb*>(shape_alone.constScanLine(y));
    for (int x = 0; x < composed.width(); ++x) {
      const int covered = qAlpha(in[x]);
      if (covered == 0) continue;
      if (covered == 255) {
        out[x] = 0;
        continue;
      }
      const auto unblend = [&](int both, int top) { return std::clamp((both - top) * 255 / (255 - covered), 0, 255); };
      const int alpha = unblend(qAlpha(out[x]), covered);
      out[x] = qRgba(std::min(unblend(qRed(out[x]), qRed(in[x])), alpha),
                     std::min(unblend(qGreen(out[x]), qGreen(in[x])), alpha),
                     std::min(unblend(qBlue(out[x]), qBlue(in[x])), alpha), alpha);
    }
  }
  shadow_ = QPixmap::fromImage(composed);
  // The corner pieces of the small shadow, each the corner block and what lies beyond it; the
  // rest between them is stretched along the edges.
  pieces_ = QMargins(corner + beyond.left(), corner + beyond.top(), corner + beyond.right(), corner + beyond.bottom());
  ++renders_;
}

void PanelShadow::paintEvent(QPaintEvent* event) {
  if (!panel_) return;
  if (shadow_.isNull()) render_shadow();
  // Clipped to the part asked for: a repaint inside the panel (a blinking cursor) copies a few
  // pixels of the cached shadow and computes nothing.
  QPainter painter(this);
  painter.setClipRegion(event->region());
  qDrawBorderPixmap(&painter, rect(), pieces_, shadow_, QRect(QPoint(0, 0), shadow_.size()), pieces_);
}

}  // namespace kiosk
