#pragma once
// The kiosk's own picture of what kind of box a customer reads (an error, a notice, a question, a
// warning): a disc in the kiosk's colours with a white mark, drawn at the size of the box's type,
// where a platform theme would put its own small icon; with the high-contrast aid a disc in that
// palette's colours with a black mark. Plain pictures; nothing is kept.

#include "screen/reading_aids.h"

#include <QMessageBox>
#include <QPixmap>

namespace kiosk {

// The picture for `kind`, `size` pixels across as laid out, drawn for a device pixel ratio of
// `dpr`, in the colours of `aids`: with high contrast a yellow disc (an error, a warning) or a white
// one (a notice, a question) with a black mark, each at 7:1 or more against the black of the
// box and against each other. A null pixmap for QMessageBox::NoIcon or a size below 1.
QPixmap box_icon_picture(QMessageBox::Icon kind, int size, qreal dpr = 1.0, ReadingAids aids = {});

}  // namespace kiosk
