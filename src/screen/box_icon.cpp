#include "screen/box_icon.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPen>

#include <cmath>

namespace kiosk {
namespace {

// White marks on these discs stand at 4.5:1 or more, like every text of the design.
const QColor kErrorRed(0xB3, 0x26, 0x1E);
const QColor kBrandTeal(0x0B, 0x55, 0x63);
const QColor kWarningAmber(0x8A, 0x4B, 0x00);

// The high-contrast palette's own colours (resources/style.qss): on the black of its boxes yellow
// stands at 19.6:1 and white at 21:1, and a black mark on either as much.
const QColor kHighContrastYellow(0xFF, 0xFF, 0x00);
const QColor kHighContrastWhite(0xFF, 0xFF, 0xFF);
const QColor kHighContrastMark(0x00, 0x00, 0x00);

QColor disc_colour(QMessageBox::Icon kind, ReadingAids aids) {
  if (aids.high_contrast) {
    const bool alarming = kind == QMessageBox::Critical || kind == QMessageBox::Warning;
    return alarming ? kHighContrastYellow : kHighContrastWhite;
  }
  switch (kind) {
    case QMessageBox::Critical: return kErrorRed;
    case QMessageBox::Warning: return kWarningAmber;
    default: return kBrandTeal;
  }
}

}  // namespace

QPixmap box_icon_picture(QMessageBox::Icon kind, int size, qreal dpr, ReadingAids aids) {
  if (kind == QMessageBox::NoIcon || size < 1) return {};
  if (dpr <= 0) dpr = 1.0;
  QPixmap picture(static_cast<int>(std::ceil(size * dpr)), static_cast<int>(std::ceil(size * dpr)));
  picture.setDevicePixelRatio(dpr);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(disc_colour(kind, aids));
  const double s = size;
  painter.drawEllipse(QRectF(0, 0, s, s));

  QPen mark(aids.high_contrast ? kHighContrastMark : QColor(Qt::white), s * 0.12, Qt::SolidLine, Qt::RoundCap);
  painter.setPen(mark);
  painter.setBrush(Qt::NoBrush);
  const double c = s / 2;
  switch (kind) {
    case QMessageBox::Critical:  // a cross
      painter.drawLine(QPointF(s * 0.32, s * 0.32), QPointF(s * 0.68, s * 0.68));
      painter.drawLine(QPointF(s * 0.68, s * 0.32), QPointF(s * 0.32, s * 0.68));
      break;
    case QMessageBox::Warning:  // an exclamation mark
      painter.drawLine(QPointF(c, s * 0.24), QPointF(c, s * 0.56));
      painter.drawPoint(QPointF(c, s * 0.75));
      break;
    case QMessageBox::Information:  // a lower-case i
      painter.drawPoint(QPointF(c, s * 0.26));
      painter.drawLine(QPointF(c, s * 0.45), QPointF(c, s * 0.76));
      break;
    case QMessageBox::Question: {  // a question mark, in the application's bold type
      QFont font;
      font.setBold(true);
      font.setPixelSize(static_cast<int>(std::lround(s * 0.7)));
      painter.setFont(font);
      painter.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, QStringLiteral("?"));
      break;
    }
    case QMessageBox::NoIcon: break;
  }
  return picture;
}

}  // namespace kiosk
