#pragma once
// SQL Server's conversions of character data, as a login with the us_english language makes
// them: text to date and time (month first), text to whole numbers. The stand-in keeps every
// DATETIME value as the text "YYYY-MM-DD HH:MM:SS.fff" and every DATE as "YYYY-MM-DD".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kiosk::standin {

struct DateTime {
  int year = 1900;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

// Text as SQL Server reads it into a date/time: "MM/DD/YYYY" (also "-" or "." between the
// parts, a two-digit year, one-digit month and day), "YYYY-MM-DD", "YYYYMMDD", ISO 8601 with "T",
// each optionally followed by a time "HH:MM[:SS[.fff|:fff]]" with AM/PM; blanks around allowed.
// Nothing for text that is no date or names one that does not exist (02/30/1990).
std::optional<DateTime> parse_datetime_text(std::string_view text);

bool is_valid_date(int year, int month, int day);
std::string format_datetime(const DateTime& value);  // YYYY-MM-DD HH:MM:SS.fff
std::string format_date(const DateTime& value);      // YYYY-MM-DD

// `value` moved by `amount` units of `part` (day, hour, minute, second, month, year; SQL Server's
// abbreviations dd, d, hh, mi, n, ss, s, mm, m, yy, yyyy too). Nothing for an unknown part.
std::optional<DateTime> date_add(std::string_view part, std::int64_t amount, const DateTime& value);
DateTime local_now();

enum class WholeNumberParse { ok, invalid, overflow };
// Text to a whole number in [minimum, maximum] as SQL Server converts nvarchar to int: blanks
// around the digits are allowed, one sign, the empty (or blank) text is 0; anything else is
// invalid.
WholeNumberParse parse_whole_number(std::string_view text, std::int64_t minimum, std::int64_t maximum,
                                    std::int64_t& result);

std::string new_uuid();  // upper-case text of a random version 4 UUID

}  // namespace kiosk::standin
