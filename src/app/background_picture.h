#pragma once
// The main window's background picture: decoded once, straight at the size it is shown, held in
// as few bytes as keep its colours (for the design's JPEG, its own planes: 1.5 bytes a pixel), and
// shown by a QLabel that stretches it over itself (scaled contents) without a second, rescaled
// copy when it already has the label's size. The label is owned by its parent widget; the picture
// is shared with the label it is given to.

#include "app/ycbcr_picture.h"

#include <QImage>
#include <QLabel>
#include <QSize>
#include <QString>

#include <optional>

class QPaintEvent;

namespace kiosk {

// A decoded background: an opaque picture whose colours its planes keep (within
// YCbCrPicture::kMostLevelsOff levels) as planes, any other as an image. Neither: no picture.
struct BackgroundPicture {
  std::optional<YCbCrPicture> planes;
  QImage image;

  bool is_null() const { return !planes && image.isNull(); }
  QSize size() const { return planes ? planes->size() : image.size(); }
};

// The picture at `path` decoded at `shown` (device pixels; stretched to it, as a label with
// scaled contents stretches it, so that nothing is rescaled again when it is shown). An opaque
// picture comes as planes, made in place; one the planes would change comes as Format_RGB888 (the
// same 24 bits a pixel that the 32-bit format holds, a quarter less memory, converted in place).
// A picture with transparency keeps its format. An empty `shown` decodes at the file's own size.
// A file that is not a picture gives no picture. With `planes` false an opaque picture always
// comes at three bytes a pixel: BackgroundLabel draws planes only at a device pixel ratio of 1 and
// would otherwise make a second picture from them. Safe on any thread.
BackgroundPicture decode_background_picture(const QString& path, QSize shown, bool planes = true);

// A QLabel that, when its picture has exactly the size of its contents (in device pixels), draws
// it as it is: planes converted row by row for the area being painted only, an image in its own
// format. QLabel itself would first make a rescaled copy in the display's format, as large as the
// window. Any other size, a disabled label, a device pixel ratio other than 1 for planes, or no
// picture: QLabel's own painting (planes are then turned into the label's pixmap, for good).
class BackgroundLabel final : public QLabel {
  Q_OBJECT

 public:
  explicit BackgroundLabel(QWidget* parent);
  Q_DISABLE_COPY_MOVE(BackgroundLabel)

  // Shows `picture`: an image as the label's pixmap, planes kept by the label (its pixmap stays
  // empty until QLabel's own painting needs one). No picture clears the label.
  void set_picture(BackgroundPicture picture);
  // Whether the label has a picture to show, as planes or as its pixmap.
  bool has_picture() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<YCbCrPicture> planes_;
};

}  // namespace kiosk
