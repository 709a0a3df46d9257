#pragma once
// The main window's background picture: decoded once, straight at the size it is shown, into a
// pixel format as exact as the file and no larger, and shown by a QLabel that stretches it over
// itself (scaled contents) without a second, rescaled copy when it already has the label's size.
// The label is owned by its parent widget; the picture is shared with the pixmap it is given.

#include <QImage>
#include <QLabel>
#include <QSize>
#include <QString>

class QPaintEvent;

namespace kiosk {

// The picture at `path` decoded at `shown` (device pixels; stretched to it, as a label with
// scaled contents stretches it, so that nothing is rescaled again when it is shown). An opaque
// picture comes as Format_RGB888: the same 24 bits a pixel that the 32-bit format holds, a
// quarter less memory, converted in place. A picture with transparency keeps its format. An
// empty `shown` decodes at the file's own size. A file that is not a picture gives a null image.
// Safe on any thread.
QImage decode_background_picture(const QString& path, QSize shown);

// A QLabel that, when its pixmap has exactly the size of its contents (in device pixels), draws
// it as it is, in its own format. QLabel itself would first make a rescaled copy in the display's
// format, as large as the window. Any other size, a disabled label, or no pixmap: QLabel's own
// painting.
class BackgroundLabel final : public QLabel {
  Q_OBJECT

 public:
  explicit BackgroundLabel(QWidget* parent);
  Q_DISABLE_COPY_MOVE(BackgroundLabel)

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace kiosk
