#include "screen/scaled_design_view.h"

#include <QApplication>

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>

#include <cmath>

namespace kiosk {

ScaledDesignView::ScaledDesignView(QWidget* design, double scale, QWidget* parent)
    : QGraphicsView(parent) {
  setObjectName(QStringLiteral("ScaledDesignView"));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
  // Nothing of its own painted: the background behind shows through the enclosure as designed.
  setStyleSheet(QStringLiteral("QGraphicsView { background: transparent; border: none; }"));
  viewport()->setAutoFillBackground(false);

  auto* scene = new QGraphicsScene(this);
  design->setParent(nullptr);  // a scene embeds top-level widgets only
  proxy_ = scene->addWidget(design);
  setScene(scene);
  setSceneRect(proxy_->boundingRect());
  setTransform(QTransform::fromScale(scale, scale));
  setFixedSize(static_cast<int>(std::ceil(design->width() * scale)), static_cast<int>(std::ceil(design->height() * scale)));
}

ScaledDesignView::~ScaledDesignView() = default;

// The design's widgets get the keys only through the view: the focus the page gives its main
// input is the scene's, and the window hands keys to the view only while the view holds the
// window's focus. Without this, keys typed at a person's pace reached nothing until the first
// touch gave the view the focus.
void ScaledDesignView::showEvent(QShowEvent* event) {
  QGraphicsView::showEvent(event);
  setFocus(Qt::OtherFocusReason);
}

QWidget* shown_widget(QWidget* widget) {
  if (widget == nullptr) return nullptr;
  QWidget* top = widget->window();
  if (const QGraphicsProxyWidget* proxy = top->graphicsProxyWidget()) {
    if (const QGraphicsScene* scene = proxy->scene()) {
      const QList<QGraphicsView*> views = scene->views();
      if (!views.isEmpty()) return views.first();
    }
  }
  return top;
}

QWidget* shown_window(QWidget* widget) {
  QWidget* shown = shown_widget(widget);
  return shown != nullptr ? shown->window() : nullptr;
}

QWidget* focused_widget() {
  QWidget* focus = QApplication::focusWidget();
  if (auto* view = qobject_cast<QGraphicsView*>(focus); view != nullptr && view->scene() != nullptr) {
    if (auto* proxy = qgraphicsitem_cast<QGraphicsProxyWidget*>(view->scene()->focusItem());
        proxy != nullptr && proxy->widget() != nullptr && proxy->widget()->focusWidget() != nullptr) {
      return proxy->widget()->focusWidget();
    }
  }
  return focus;
}

}  // namespace kiosk
