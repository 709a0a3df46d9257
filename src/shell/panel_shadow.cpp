#include "shell/panel_shadow.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>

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
  const QRect area = reach();
  const auto blank = [&](const QSize& size) {
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
  };

  // The panel's own painting (its style-sheet background and frame) without its children: the
  // shape that casts the shadow, as the effect saw it.
  QImage shape = blank(panel_->size());
  panel_->render(&shape, QPoint(), QRegion(), QWidget::RenderFlags());

  // The effect draws the shape over its shadow...
  QGraphicsScene scene;
  QGraphicsPixmapItem* item = scene.addPixmap(QPixmap::fromImage(shape));
  item->setGraphicsEffect(shadow_effect(blur_radius_, color_, offset_).release());  // the item owns it
  scene.setSceneRect(area);
  QImage composed = blank(area.size());
  QImage shape_alone = blank(area.size());
  {
    QPainter painter(&composed);
    scene.render(&painter, QRectF(QPointF(0, 0), QSizeF(area.size())), QRectF(area));
  }
  {
    QPainter painter(&shape_alone);
    painter.drawImage(-area.topLeft(), shape);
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
  ++renders_;
}

void PanelShadow::paintEvent(QPaintEvent* event) {
  if (!panel_) return;
  if (shadow_.isNull()) render_shadow();
  // Only the part asked for: a repaint inside the panel (a blinking cursor) copies a few pixels.
  const QRect target = event->rect();
  const qreal ratio = shadow_.devicePixelRatio();
  QPainter painter(this);
  painter.drawPixmap(target, shadow_,
                     QRectF(target.x() * ratio, target.y() * ratio, target.width() * ratio, target.height() * ratio));
}

}  // namespace kiosk
