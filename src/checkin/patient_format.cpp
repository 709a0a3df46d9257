#include "checkin/patient_format.h"

#include "shell/log.h"
#include "shell/log_mask.h"

#include <QDate>
#include <QLocale>

namespace kiosk {
namespace {

// A left-to-right reader of one date text as the database holds it. Digits of any script count
// here: this reads stored values, which the rule for what a customer types does not govern.
class DateTextReader {
 public:
  explicit DateTextReader(const QString& text) : text_(text) {}

  // A run of `min`..`max` digits whose value lies in [low, high]; a longer run fails, since every
  // field is followed by a separator or the end.
  bool number(int min, int max, int low, int high, int& out) {
    int count = 0;
    int value = 0;
    while (pos_ < text_.size() && text_[pos_].isDigit()) {
      if (++count > max) return false;
      value = value * 10 + text_[pos_].digitValue();
      ++pos_;
    }
    if (count < min || value < low || value > high) return false;
    out = value;
    return true;
  }
  bool literal(QChar c) {
    if (pos_ >= text_.size() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }
  bool white_space() {
    const qsizetype start = pos_;
    while (pos_ < text_.size() && text_[pos_].isSpace()) ++pos_;
    return pos_ > start;
  }
  bool at_end() const { return pos_ == text_.size(); }

 private:
  const QString& text_;
  qsizetype pos_ = 0;
};

struct YearMonthDay {
  int year = 0;
  int month = 0;
  int day = 0;
};

constexpr int kAnyDay = 99;  // the calendar check follows the match

// "%Y-%m-%d %H:%M:%S.%f"
bool parse_iso_with_time(const QString& text, YearMonthDay& date) {
  DateTextReader r(text);
  int hour = 0, minute = 0, second = 0, fraction = 0;
  return r.number(4, 4, 0, 9999, date.year) && r.literal(QLatin1Char('-')) && r.number(1, 2, 1, 12, date.month) &&
         r.literal(QLatin1Char('-')) && r.number(1, 2, 0, kAnyDay, date.day) && r.white_space() &&
         r.number(1, 2, 0, 23, hour) && r.literal(QLatin1Char(':')) && r.number(1, 2, 0, 59, minute) &&
         r.literal(QLatin1Char(':')) && r.number(1, 2, 0, 61, second) && r.literal(QLatin1Char('.')) &&
         r.number(1, 6, 0, 999999, fraction) && r.at_end();
}

// "%Y-%m-%d"
bool parse_iso(const QString& text, YearMonthDay& date) {
  DateTextReader r(text);
  return r.number(4, 4, 0, 9999, date.year) && r.literal(QLatin1Char('-')) && r.number(1, 2, 1, 12, date.month) &&
         r.literal(QLatin1Char('-')) && r.number(1, 2, 0, kAnyDay, date.day) && r.at_end();
}

// "%m/%d/%Y"
bool parse_month_first(const QString& text, YearMonthDay& date) {
  DateTextReader r(text);
  return r.number(1, 2, 1, 12, date.month) && r.literal(QLatin1Char('/')) && r.number(1, 2, 0, kAnyDay, date.day) &&
         r.literal(QLatin1Char('/')) && r.number(4, 4, 0, 9999, date.year) && r.at_end();
}

QString month_day_year(int year, int month, int day) {
  return QString::asprintf("%02d/%02d/%04d", month, day, year);
}

}  // namespace

std::optional<QDate> dob_date(const DbValue& dob) {
  if (const auto* text = std::get_if<QString>(&dob)) {
    for (auto parse : {parse_iso_with_time, parse_iso, parse_month_first}) {
      YearMonthDay date;
      // QDate has no year 0, matching the calendar's first year 1.
      if (parse(*text, date) && QDate::isValid(date.year, date.month, date.day)) {
        return QDate(date.year, date.month, date.day);
      }
    }
    return std::nullopt;
  }
  if (const auto* t = std::get_if<DbDateTime>(&dob)) {
    if (QDate::isValid(t->year, t->month, t->day)) return QDate(t->year, t->month, t->day);
  }
  return std::nullopt;
}

QString long_date(const QDate& date, const QString& language) {
  // The month's name from the locale's own data; the order and the words around it as each
  // language writes a date in full.
  if (language == QLatin1String("es")) {
    return QLocale(QLocale::Spanish, QLocale::UnitedStates).toString(date, QStringLiteral("d 'de' MMMM 'de' yyyy"));
  }
  if (language == QLatin1String("sch") || language == QLatin1String("tch")) {
    return QStringLiteral("%1\u5e74%2\u6708%3\u65e5").arg(date.year()).arg(date.month()).arg(date.day());
  }
  return QLocale(QLocale::English, QLocale::UnitedStates).toString(date, QStringLiteral("MMMM d, yyyy"));
}

QString dob_for_customer(const DbValue& dob, const QString& language) {
  const QString digits = convert_dob_format(dob);
  const std::optional<QDate> date = dob_date(dob);
  return date ? digits + QStringLiteral(" (") + long_date(*date, language) + QLatin1Char(')') : digits;
}

QString customer_text(const DbValue& value) { return is_missing(value) ? QString() : plain_text(value); }

QString convert_dob_format(const DbValue& dob) {
  if (const auto* text = std::get_if<QString>(&dob)) {
    if (const std::optional<QDate> date = dob_date(dob)) {
      return month_day_year(date->year(), date->month(), date->day());
    }
    log::error(QLatin1String("Unable to parse DOB: ") + log::masked_digits(*text));
    return *text;
  }
  if (const auto* t = std::get_if<DbDateTime>(&dob)) return month_day_year(t->year, t->month, t->day);
  log::error(QLatin1String("Unexpected DOB type: ") + kind_name(dob));
  return plain_text(dob);
}

}  // namespace kiosk
