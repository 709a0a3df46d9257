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

// zint refused the data (empty, too long, a character Code 128 cannot carry). what() is the reason
// in English.
class BarcodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a receipt's barcode carries for a patient number: the number followed by +'^', which the
// pharmacy's scanners expect.
QString receipt_barcode_data(const QString& patient_no);

// The line under the bars for `data`: the patient number a customer or a pharmacist reads (and
// types when a scan fails), without the +'^' that only the scanners need; any other data as it is.
QString barcode_caption(const QString& data);

// The barcode of `data` as printed matter would show it: black bars, and barcode_caption(data)
// below them, on white, Format_RGB888, dots per metre set to 203 dpi. Up to 10 digits followed by
// +'^' fit in kPrintableDots. The text is drawn in `font_family`, which the caller has registered (see
// receipt/application_font.h). Needs a QGuiApplication on this thread. Throws BarcodeError.
QImage render_code128(const QString& data, const QString& font_family);

}  // namespace kiosk
