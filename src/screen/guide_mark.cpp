/*
 * Lays a two-colour ring over one control at a time, as a transparent child widget of it. mark()
 * takes the filter and ring off the old control before it puts new ones on the next, and
 * eventFilter() refits the ring when the control resizes. Control and ring are held by QPointer,
 * so both read as null once a page is destroyed.
 */
#include "screen/guide_mark.h"

#include <QColor>
#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace kiosk {
namespace {

constexpr qreal kOuterPx = 3;  // black
constexpr qreal kInnerPx = 4;  // yellow
constexpr qreal kCornerPx = 10;
const QColor kOuter(Qt::black);
const QColor kInner(0xFF, 0xD4, 0x00);

// Drawn within the control's padding, clear of its label.
class Ring : public QWidget {
 public:
  explicit Ring(QWidget* control) : QWidget(control) {
    setObjectName(QStringLiteral("GuideMark"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = QRectF(rect()).adjusted(kOuterPx / 2, kOuterPx / 2, -kOuterPx / 2, -kOuterPx / 2);
    painter.setPen(QPen(kOuter, kOuterPx));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(outer, kCornerPx, kCornerPx);
    // 3 + 4 / 2 = 5: a pen straddles its path, so yellow covers 3 to 7 px from the edge, starting
    // where black ends.
    const qreal in = kOuterPx + kInnerPx / 2;
    painter.setPen(QPen(kInner, kInnerPx));
    painter.drawRoundedRect(QRectF(rect()).adjusted(in, in, -in, -in), kCornerPx - kOuterPx, kCornerPx - kOuterPx);
  }
};

}  // namespace

GuideMark::GuideMark(QObject* parent) : QObject(parent) {}

// The ring belongs to the control, not to this object, and would otherwise outlive it.
GuideMark::~GuideMark() { mark(nullptr); }

QWidget* GuideMark::ring() const { return ring_ && ring_->isVisible() ? ring_.data() : nullptr; }

void GuideMark::mark(QWidget* control) {
  // Marking the same control again rebuilds only a ring that has gone.
  if (control == control_ && (control == nullptr || ring_)) return;
  if (control_) control_->removeEventFilter(this);
  delete ring_.data();
  control_ = control;
  if (control == nullptr) return;
  // The ring goes with its control when the page or dialog is built anew.
  auto* ring = new Ring(control);
  ring->setGeometry(control->rect());
  // A child added to a visible parent stays hidden until shown.
  ring->raise();
  ring->show();
  ring_ = ring;
  control->installEventFilter(this);
}

bool GuideMark::eventFilter(QObject* watched, QEvent* event) {
  if (watched == control_ && event->type() == QEvent::Resize && ring_) ring_->setGeometry(control_->rect());
  return QObject::eventFilter(watched, event);
}

}  // namespace kiosk
