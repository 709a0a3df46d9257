/*
 * Turns a database value into text, either its content or the name of its kind. Both functions use
 * std::visit on the alternative the variant holds, so the stored type alone picks the form and no
 * text is parsed. Neither keeps state or depends on the locale.
 */
#include "odbc/db_value.h"

namespace kiosk {
namespace {

// Pads but never cuts: 7 gives 07, 123 stays 123.
QString two(int n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); }

QString date_text(int year, int month, int day) {
  return QString::number(year).rightJustified(4, QLatin1Char('0')) + QLatin1Char('-') + two(month) +
         QLatin1Char('-') + two(day);
}

}  // namespace

QString plain_text(const DbValue& value) {
  struct Visitor {
    // Text that reads None gives the same result; only is_missing() tells the two apart.
    QString operator()(const DbMissing&) const { return QStringLiteral("None"); }
    QString operator()(const QString& text) const { return text; }
    QString operator()(std::int64_t number) const { return QString::number(number); }
    QString operator()(const DbDecimal& decimal) const { return decimal.text; }
    QString operator()(const DbDate& date) const { return date_text(date.year, date.month, date.day); }
    QString operator()(const DbDateTime& t) const {
      QString text = date_text(t.year, t.month, t.day) + QLatin1Char(' ') + two(t.hour) + QLatin1Char(':') +
                     two(t.minute) + QLatin1Char(':') + two(t.second);
      if (t.fraction_ns != 0) {
        // Padding after the division keeps the leading zeros: 5000000 ns becomes 5000, then
        // .005000. Digits below a microsecond are dropped, not rounded.
        text += QLatin1Char('.') + QString::number(t.fraction_ns / 1000).rightJustified(6, QLatin1Char('0'));
      }
      return text;
    }
  };
  return std::visit(Visitor{}, value);
}

QString kind_name(const DbValue& value) {
  struct Visitor {
    QString operator()(const DbMissing&) const { return QStringLiteral("NoneType"); }
    // Text made of digits is still str.
    QString operator()(const QString&) const { return QStringLiteral("str"); }
    QString operator()(std::int64_t) const { return QStringLiteral("int"); }
    QString operator()(const DbDecimal&) const { return QStringLiteral("Decimal"); }
    QString operator()(const DbDate&) const { return QStringLiteral("date"); }
    QString operator()(const DbDateTime&) const { return QStringLiteral("datetime"); }
  };
  return std::visit(Visitor{}, value);
}

}  // namespace kiosk
