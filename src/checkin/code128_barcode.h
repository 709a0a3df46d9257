#pragma once
// Code 128 barcodes for the receipt printer: zint encodes the symbol, we draw it at the printer's
// own resolution (203 dpi, 2 dots per module) with the human-readable text in the kiosk's font.
// Plain images in, plain images out; nothing is kept between calls.

#include <QImage>
#include <QString>

#include <stdexcept>

namespace kiosk {

// The receipt printer's resolution; the images are made for it dot for dot.
inline constexpr int kPrinterDpi = 203;
// The printable width of 80 mm paper at that resolution.
inline constexpr int kPrintableDots = 576;

// zint refused the data (empty, too long, a character Code 128 cannot carry) or the font file
// could not be loaded. what() is the reason in English.
class BarcodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The barcode of `data` as printed matter would show it: black bars and the text below them on
// white, Format_RGB888, dots per metre set to 203 dpi. Up to 10 digits followed by +'^' fit in
// kPrintableDots. Needs a QGuiApplication on this thread. Throws BarcodeError, and
// ResourceNotFoundError (shell/resource_lookup.h) when "arial.ttf" is found nowhere.
QImage render_code128(const QString& data);

// The image the printer gets: render_code128(data) inverted, light bars and text on dark.
// Same contract as render_code128.
QImage receipt_barcode_image(const QString& data);

}  // namespace kiosk
