#pragma once
// Receipt: one check-in's receipt as a value, composed once by the check-in and rendered twice:
// by the printer's renderer into the ESC/POS stream (receipt_stream.h) and by the screen's into
// the on-screen receipt. Owned by whoever composed it; nothing in it changes afterwards.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace kiosk {

struct Receipt {
  QStringList lines;                           // the text lines, top to bottom
  std::optional<std::int64_t> checkin_number;  // none when the store's counter gave none
  std::optional<QString> barcode_data;         // what the Code 128 barcode carries; none for a new customer
  // The words in front of the check-in number and in its place when there is none, in the
  // customer's language.
  QString number_label = QStringLiteral("Check-in Number");
  QString no_number = QStringLiteral("None");

  // The lines joined by LF, no LF after the last.
  QString text() const { return lines.join(QLatin1Char('\n')); }
  friend bool operator==(const Receipt&, const Receipt&) = default;
};

}  // namespace kiosk
