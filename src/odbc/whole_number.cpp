#include "odbc/whole_number.h"

#include <stdexcept>
#include <string>

namespace kiosk {
namespace {

[[noreturn]] void fail(const DbValue& value, const QString& what) {
  throw std::invalid_argument(
      (what + QStringLiteral(" is not a whole number: '") + plain_text(value) + QStringLiteral("' (") +
       kind_name(value) + QLatin1Char(')'))
          .toStdString());
}

// Plain ASCII digits only: toLongLong would also take "0x10" as 0 with base 0, and base 10 already
// refuses it, but an explicit check keeps "1e3" and "  " from ever becoming numbers.
bool is_decimal_integer_text(const QString& text) {
  qsizetype start = (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-'))) ? 1 : 0;
  if (start >= text.size()) return false;
  for (qsizetype i = start; i < text.size(); ++i) {
    if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9')) return false;
  }
  return true;
}

}  // namespace

std::int64_t whole_number_of(const DbValue& value, const QString& what) {
  if (const auto* number = std::get_if<std::int64_t>(&value)) return *number;

  QString text;
  if (const auto* s = std::get_if<QString>(&value)) {
    text = s->trimmed();
  } else if (const auto* decimal = std::get_if<DbDecimal>(&value)) {
    text = decimal->text.trimmed();
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point >= 0) {
      for (qsizetype i = point + 1; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('0')) fail(value, what);
      }
      text.truncate(point);
    }
  } else {
    fail(value, what);
  }

  if (!is_decimal_integer_text(text)) fail(value, what);
  bool ok = false;
  const qlonglong number = text.toLongLong(&ok, 10);
  if (!ok) fail(value, what);  // beyond 64 bits
  return number;
}

}  // namespace kiosk
