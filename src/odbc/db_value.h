#pragma once
// A value as it travels to and from the databases: text, whole number, decimal number,
// date-time, date, or missing (SQL NULL). Plain values, freely copied.

#include <QString>

#include <cstdint>
#include <variant>

namespace kiosk {

struct DbMissing {
  friend bool operator==(const DbMissing&, const DbMissing&) = default;
};

struct DbDate {
  int year = 0;
  int month = 0;
  int day = 0;
  friend bool operator==(const DbDate&, const DbDate&) = default;
};

// A date-time without time zone, as SQL Server's datetime types give it.
struct DbDateTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  std::uint32_t fraction_ns = 0;  // nanoseconds, as ODBC's SQL_TIMESTAMP_STRUCT holds them
  friend bool operator==(const DbDateTime&, const DbDateTime&) = default;
};

// A decimal number kept as the exact text the driver gave (no binary rounding).
struct DbDecimal {
  QString text;
  friend bool operator==(const DbDecimal&, const DbDecimal&) = default;
};

using DbValue = std::variant<DbMissing, QString, std::int64_t, DbDecimal, DbDateTime, DbDate>;

// The value's plain text form: text as it is, numbers in decimal, a date as YYYY-MM-DD,
// a date-time as YYYY-MM-DD HH:MM:SS (with .ffffff when it has a fraction), missing as "None".
QString plain_text(const DbValue& value);

// A short name of the value's kind for log lines: "str", "int", "Decimal", "datetime", "date",
// "NoneType".
QString kind_name(const DbValue& value);

inline bool is_missing(const DbValue& value) { return std::holds_alternative<DbMissing>(value); }

}  // namespace kiosk
