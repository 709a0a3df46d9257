#pragma once
// The kiosk's own picture of what kind of box a customer reads (an error, a notice, a question, a
// warning): a disc in the kiosk's colours with a white mark, drawn at the size of the box's type,
// where a platform theme would put its own small icon. Plain pictures; nothing is kept.

#include <QMessageBox>
#include <QPixmap>

namespace kiosk {

// The picture for `kind`, `size` pixels across as laid out, drawn for a device pixel ratio of
// `dpr`; a null pixmap for QMessageBox::NoIcon or a size below 1.
QPixmap box_icon_picture(QMessageBox::Icon kind, int size, qreal dpr = 1.0);

}  // namespace kiosk
