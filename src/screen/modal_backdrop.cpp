#include "screen/modal_backdrop.h"

#include <QColor>
#include <QEvent>
#include <QPainter>

namespace kiosk {
namespace {

// The page's ink at a little over half strength: the page stays recognisable behind the box,
// and the box, white with its strong frame, is clearly the one thing to touch.
const QColor kDim(16, 42, 51, 150);
// The same ink nearly opaque: black text on white differs by fewer than 8 of 255 grey levels
// beneath it.
const QColor kConceal(16, 42, 51, 248);

}  // namespace

ModalBackdrop::ModalBackdrop(QWidget* window, Shade shade) : QWidget(window), shade_(shade) {
  setObjectName(QStringLiteral("ModalBackdrop"));
  if (window == nullptr) return;
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  setGeometry(window->rect());
  window->installEventFilter(this);
  raise();
  show();
}

ModalBackdrop::~ModalBackdrop() = default;

void ModalBackdrop::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  switch (shade_) {
    case Shade::dim:
      painter.fillRect(rect(), kDim);
      break;
    case Shade::conceal:
      painter.fillRect(rect(), kConceal);
      break;
    case Shade::blank:
      painter.fillRect(rect(), Qt::black);
      break;
  }
}

bool ModalBackdrop::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  return QWidget::eventFilter(watched, event);
}

}  // namespace kiosk
