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

ModalBackdrop::ModalBackdrop(QWidget* window, Shade shade, QWidget* box) : QWidget(window), shade_(shade), box_(box) {
  setObjectName(QStringLiteral("ModalBackdrop"));
  if (window == nullptr) return;
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  setGeometry(window->rect());
  window->installEventFilter(this);
  // A window whose painting is held already (a box over a box that has not painted yet) is left
  // to the one that holds it.
  if (box != nullptr && window->updatesEnabled()) {
    held_window_ = window;
    window->setUpdatesEnabled(false);
    box->installEventFilter(this);
    release_.setSingleShot(true);
    connect(&release_, &QTimer::timeout, this, &ModalBackdrop::paint_window_again);
    release_.start(kLongestHoldMs);
  }
  raise();
  show();
}

ModalBackdrop::~ModalBackdrop() { paint_window_again(); }

void ModalBackdrop::paint_window_again() {
  release_.stop();
  // Painted at once, with whatever changed meanwhile: enabling updates again only asks for a
  // later repaint, and Qt drops that request when the window already has a region waiting to be
  // painted (one that came while its painting was held), so that under a real window system the
  // window kept what it showed before the box (no dimming, a closed box's picture) until
  // something else painted it.
  if (QWidget* window = held_window_) {
    window->setUpdatesEnabled(true);
    window->repaint();
  }
  held_window_ = nullptr;
}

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
  // The box's own paint event comes first in its painting; a zero timer fires once that painting
  // is over (a timer, not a queued call: it also fires in a modal loop nested in a queued call).
  if (watched == box_ && event->type() == QEvent::Paint && held_window_) release_.start(0);
  return QWidget::eventFilter(watched, event);
}

}  // namespace kiosk
