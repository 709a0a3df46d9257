/*
 * Turns text into date-times and whole numbers by SQL Server's rules, writes date-times back as
 * text, shifts them, reads the local clock and makes random identifiers. Failure comes back as an
 * empty optional or a WholeNumberParse value, which lets the SQL functions choose the diagnostic.
 * Date text goes through a Scanner: the date part is read and checked first, then parse_time fills
 * in the optional time. date_add either counts in months or turns the value into milliseconds
 * since 1970 and back. The generator in new_uuid is the only changing object kept here between
 * calls.
 */
#include "sqlserver_values.h"

#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <limits>
#include <random>
#include <vector>

namespace kiosk::standin {

namespace {

bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must already be 1 to 12, since it indexes the table.
int days_in_month(int year, int month) {
  static constexpr std::array<int, 12> days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap(year) ? 29 : days[static_cast<std::size_t>(month - 1)];
}

// Days since 1970-01-01 of a civil date, and back (Howard Hinnant's algorithms).
std::int64_t days_from_civil(std::int64_t y, int m, int d) {
  // January and February count as the end of the previous year, which puts the leap day last.
  // 1970-01-01 is worked as year 1969, day 306 counted from 1 March.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01 the era is 4 and doe 135080: 4 * 146097 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

void civil_from_days(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  // The adjustment rounds the division down for negative day counts, which keeps doe between 0 and
  // 146096.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // Years start in March in this arithmetic, so January and February get the year added back that
  // days_from_civil took off.
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// A small cursor over the text being parsed.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}
  bool at_end() const { return pos_ >= text_.size(); }
  // The '\0' at the end matches no separator, digit or blank, so callers can test the next
  // character without checking for the end first.
  char peek() const { return at_end() ? '\0' : text_[pos_]; }
  void skip_blanks() {
    while (!at_end() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }
  bool accept(char c) {
    if (peek() != c) return false;
    ++pos_;
    return true;
  }
  // The word must be given in capitals, because only the scanned text is converted. A mismatch
  // consumes nothing, so another word can be tried at the same place.
  bool accept_word(std::string_view word) {
    if (text_.size() - pos_ < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
      if (std::toupper(static_cast<unsigned char>(text_[pos_ + i])) != word[i]) return false;
    }
    pos_ += word.size();
    return true;
  }
  // A run of digits; its text in `digits`.
  bool digits(std::string& digits) {
    digits.clear();
    while (!at_end() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) digits += text_[pos_++];
    return !digits.empty();
  }

 private:
  // Not a copy: the text must outlive the scanner.
  std::string_view text_;
  std::size_t pos_ = 0;
};

// Ten digits may exceed an int and make std::stoi throw, so longer runs give -1. The run must not
// be empty.
int to_int(const std::string& digits) { return digits.size() > 9 ? -1 : std::stoi(digits); }

// Reads hh:mm, then optional seconds, fraction and AM or PM. On failure the value may be partly
// filled, so the caller must discard it.
bool parse_time(Scanner& scan, DateTime& value) {
  std::string part;
  if (!scan.digits(part) || part.size() > 2) return false;
  value.hour = to_int(part);
  if (!scan.accept(':') || !scan.digits(part) || part.size() > 2) return false;
  value.minute = to_int(part);
  if (scan.accept(':')) {
    if (!scan.digits(part) || part.size() > 2) return false;
    value.second = to_int(part);
    if (scan.accept('.')) {
      // A point starts a decimal fraction of a second.
      if (!scan.digits(part) || part.size() > 7) return false;
      // Pads or cuts to three digits: ".5" becomes "500", or 500 ms, and ".1239" becomes "123",
      // without rounding. After a colon, "5" means 5 ms.
      part.resize(3, '0');
      value.millisecond = to_int(part.substr(0, 3));
    } else if (scan.accept(':')) {
      // A colon starts a count of milliseconds, as in '2024-01-01 00:00:00:000'.
      if (!scan.digits(part) || part.size() > 3) return false;
      value.millisecond = to_int(part);
    }
  }
  scan.skip_blanks();
  if (scan.accept_word("AM")) {
    if (value.hour < 1 || value.hour > 12) return false;
    // 12 AM is hour 0, while 12 PM stays 12.
    if (value.hour == 12) value.hour = 0;
  } else if (scan.accept_word("PM")) {
    if (value.hour < 1 || value.hour > 12) return false;
    if (value.hour != 12) value.hour += 12;
  }
  return value.hour <= 23 && value.minute <= 59 && value.second <= 59;
}

// 49 becomes 2049 and 50 becomes 1950.
int expand_two_digit_year(int year) { return year < 50 ? 2000 + year : 1900 + year; }

}  // namespace

// The month is tested before days_in_month is called, which needs it in range.
bool is_valid_date(int year, int month, int day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= days_in_month(year, month);
}

// Accepts a date with an optional time after it, and nothing else but surrounding blanks. A time
// alone such as "14:30" is refused, as is empty text.
std::optional<DateTime> parse_datetime_text(std::string_view text) {
  Scanner scan(text);
  scan.skip_blanks();
  DateTime value;
  std::string first;
  if (!scan.digits(first)) return std::nullopt;
  bool iso_t_allowed = false;
  char separator = scan.peek();
  if (separator == '/' || separator == '-' || separator == '.') {
    scan.accept(separator);
    std::string second;
    std::string third;
    // The same separator must appear twice, so "2024-01/31" is refused.
    if (!scan.digits(second) || !scan.accept(separator) || !scan.digits(third)) return std::nullopt;
    if (first.size() == 4) {
      // Year first: always year-month-day.
      if (second.size() > 2 || third.size() > 2) return std::nullopt;
      value.year = to_int(first);
      value.month = to_int(second);
      value.day = to_int(third);
      // Only the dashed year-first form may be followed by 'T' and a time.
      iso_t_allowed = separator == '-';
    } else {
      // Month first, as the us_english date format reads it.
      if (first.size() > 2 || second.size() > 2 || (third.size() != 4 && third.size() != 2)) return std::nullopt;
      value.month = to_int(first);
      value.day = to_int(second);
      value.year = third.size() == 2 ? expand_two_digit_year(to_int(third)) : to_int(third);
    }
  } else if (first.size() == 8) {
    value.year = to_int(first.substr(0, 4));
    value.month = to_int(first.substr(4, 2));
    value.day = to_int(first.substr(6, 2));
  } else if (first.size() == 6) {
    // "240131" is read as 2024-01-31.
    value.year = expand_two_digit_year(to_int(first.substr(0, 2)));
    value.month = to_int(first.substr(2, 2));
    value.day = to_int(first.substr(4, 2));
  } else {
    return std::nullopt;
  }
  if (!is_valid_date(value.year, value.month, value.day)) return std::nullopt;
  bool had_blank = false;
  if (iso_t_allowed && scan.accept('T')) {
    if (!parse_time(scan, value)) return std::nullopt;
  } else {
    char next = scan.peek();
    // Noted before the blanks are skipped, since a time must be set apart from the date by at
    // least one.
    had_blank = std::isspace(static_cast<unsigned char>(next)) != 0;
    scan.skip_blanks();
    if (!scan.at_end()) {
      if (!had_blank || !parse_time(scan, value)) return std::nullopt;
    }
  }
  scan.skip_blanks();
  if (!scan.at_end()) return std::nullopt;
  return value;
}

// Zero-padded fields of fixed width make plain text order follow time order for years up to 9999.
std::string format_datetime(const DateTime& v) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", v.year, v.month, v.day, v.hour, v.minute,
                v.second, v.millisecond);
  return text;
}

std::string format_date(const DateTime& v) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", v.year, v.month, v.day);
  return text;
}

std::optional<DateTime> date_add(std::string_view part, std::int64_t amount, const DateTime& value) {
  // The names listed must be in lower case, because only the caller's part is converted.
  auto is = [&](std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) {
      if (part.size() != name.size()) continue;
      bool same = true;
      for (std::size_t i = 0; i < name.size(); ++i) {
        same = same && std::tolower(static_cast<unsigned char>(part[i])) == name[i];
      }
      if (same) return true;
    }
    return false;
  };
  DateTime result = value;
  if (is({"year", "yy", "yyyy", "month", "mm", "m"})) {
    // Counting in whole months carries into the year. 2024-01-31 plus one month is 2024 * 12 + 0 +
    // 1 = 24289, giving year 2024, month 2, and the day is cut from 31 to 29.
    std::int64_t months = static_cast<std::int64_t>(value.year) * 12 + (value.month - 1) +
                          (is({"year", "yy", "yyyy"}) ? amount * 12 : amount);
    result.year = static_cast<int>(months / 12);
    result.month = static_cast<int>(months % 12) + 1;
    result.day = std::min(value.day, days_in_month(result.year, result.month));
    return result;
  }
  std::int64_t milliseconds_per_unit = 0;
  if (is({"day", "dd", "d"})) milliseconds_per_unit = 86400000;
  if (is({"hour", "hh"})) milliseconds_per_unit = 3600000;
  if (is({"minute", "mi", "n"})) milliseconds_per_unit = 60000;
  if (is({"second", "ss", "s"})) milliseconds_per_unit = 1000;
  // An unknown part leaves the unit at 0; ss_dateadd reports the empty result as an unrecognized
  // option.
  if (milliseconds_per_unit == 0) return std::nullopt;
  std::int64_t total = days_from_civil(value.year, value.month, value.day) * 86400000 +
                       ((value.hour * 60 + value.minute) * 60 + value.second) * 1000LL + value.millisecond +
                       amount * milliseconds_per_unit;
  // Rounds down, so that the rest is never negative before 1970: a total of -1 gives day -1 and
  // rest 86399999, which is 1969-12-31 23:59:59.999.
  std::int64_t days = total >= 0 ? total / 86400000 : (total - 86399999) / 86400000;
  std::int64_t rest = total - days * 86400000;
  civil_from_days(days, result.year, result.month, result.day);
  result.hour = static_cast<int>(rest / 3600000);
  result.minute = static_cast<int>(rest / 60000 % 60);
  result.second = static_cast<int>(rest / 1000 % 60);
  result.millisecond = static_cast<int>(rest % 1000);
  return result;
}

DateTime local_now() {
  // One reading of the clock serves both the seconds and the milliseconds.
  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  auto milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
#ifdef _WIN32
  // The two platforms take these arguments in opposite order.
  localtime_s(&local, &seconds);
#else
  localtime_r(&seconds, &local);
#endif
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
          static_cast<int>(milliseconds)};
}

// The result is 0 unless a number within the limits was read. Only spaces are trimmed, and blank
// text counts as a valid 0.
WholeNumberParse parse_whole_number(std::string_view text, std::int64_t minimum, std::int64_t maximum,
                                    std::int64_t& result) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && text[begin] == ' ') ++begin;
  while (end > begin && text[end - 1] == ' ') --end;
  std::string_view digits = text.substr(begin, end - begin);
  result = 0;
  if (digits.empty()) return WholeNumberParse::ok;
  bool negative = false;
  if (digits.front() == '+' || digits.front() == '-') {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
    // SQL Server reads a lone sign as 0.
    if (digits.empty()) return WholeNumberParse::ok;
  }
  // Magnitudes up to 2^63 fit in an unsigned 64-bit count; beyond is an overflow.
  std::uint64_t magnitude = 0;
  bool overflow = false;
  for (char c : digits) {
    if (c < '0' || c > '9') return WholeNumberParse::invalid;
    // Past this bound the next step could wrap around. The loop still goes on, so that a later
    // non-digit makes the text invalid rather than an overflow.
    if (magnitude > (std::numeric_limits<std::uint64_t>::max() - 9) / 10) overflow = true;
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (overflow || magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) {
    return WholeNumberParse::overflow;
  }
  // Negating while unsigned lets a magnitude of 2^63 become the smallest 64-bit value, which
  // signed negation could not do.
  std::int64_t value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  // A positive 2^63 would have turned negative in the cast, so it is caught before the range
  // check.
  if (!negative && magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return WholeNumberParse::overflow;
  }
  if (value < minimum || value > maximum) return WholeNumberParse::overflow;
  result = value;
  return WholeNumberParse::ok;
}

std::string new_uuid() {
  // Each thread seeds and uses its own generator, so no lock is needed.
  thread_local std::mt19937_64 generator{std::random_device{}()};
  std::uint64_t high = generator();
  std::uint64_t low = generator();
  // Sets the version digit to 4; the next line sets the variant bits, so the fourth group starts
  // with 8, 9, A or B.
  high = (high & 0xFFFFFFFFFFFF0FFFULL) | 0x0000000000004000ULL;
  low = (low & 0x3FFFFFFFFFFFFFFFULL) | 0x8000000000000000ULL;
  char text[40];
  std::snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%012llX", static_cast<unsigned>(high >> 32),
                static_cast<unsigned>((high >> 16) & 0xFFFF), static_cast<unsigned>(high & 0xFFFF),
                static_cast<unsigned>(low >> 48), static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFULL));
  return text;
}

}  // namespace kiosk::standin
