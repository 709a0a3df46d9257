#include "app/background_picture.h"

#include <QImageReader>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace kiosk {

QImage decode_background_picture(const QString& path, QSize shown) {
  QImageReader reader(path);
  // The reader scales as QLabel would (smoothly, aspect ratio not kept), and a JPEG decodes
  // faster when it is scaled down.
  if (!shown.isEmpty() && reader.size().isValid() && reader.size() != shown) reader.setScaledSize(shown);
  QImage picture = reader.read();
  // In place: the image shrinks to three bytes a pixel without a second buffer.
  if (picture.format() == QImage::Format_RGB32) picture.convertTo(QImage::Format_RGB888);
  return picture;
}

BackgroundLabel::BackgroundLabel(QWidget* parent) : QLabel(parent) {}

void BackgroundLabel::paintEvent(QPaintEvent* event) {
  const QPixmap shown = pixmap();
  const QRect area = contentsRect();
  const qreal ratio = devicePixelRatioF();
  const QSize device_area(static_cast<int>(std::lround(area.width() * ratio)),
                          static_cast<int>(std::lround(area.height() * ratio)));
  if (shown.isNull() || !hasScaledContents() || !isEnabled() || shown.size() != device_area) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  drawFrame(&painter);
  painter.setClipRegion(event->region());
  // At its own size the picture is copied pixel for pixel; the paint engine converts its format
  // span by span as it draws.
  painter.drawPixmap(area, shown);
}

}  // namespace kiosk
