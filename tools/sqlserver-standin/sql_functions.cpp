#include "sql_functions.h"

#include "diagnostics.h"
#include "sqlserver_values.h"
#include "wide_text.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

namespace kiosk::standin {

namespace {

// The value's text in SQLite's own buffer, valid until the value is read again as something else.
std::string_view view_of(sqlite3_value* value) {
  const unsigned char* text = sqlite3_value_text(value);
  return text == nullptr ? std::string_view()
                         : std::string_view(reinterpret_cast<const char*>(text),
                                            static_cast<std::size_t>(sqlite3_value_bytes(value)));
}

std::string text_of(sqlite3_value* value) {
  const unsigned char* text = sqlite3_value_text(value);
  return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text),
                                                       static_cast<std::size_t>(sqlite3_value_bytes(value)));
}

void fail(sqlite3_context* context, const char* sqlstate, int native, const std::string& message) {
  std::string encoded = encode_for_sqlite({sqlstate, native, message});
  sqlite3_result_error(context, encoded.c_str(), static_cast<int>(encoded.size()));
}

void fail_datetime_conversion(sqlite3_context* context) {
  fail(context, "22007", 241, "Conversion failed when converting date and/or time from character string.");
}

// The value as a date-time, or a raised diagnostic. Integers count days from 1900-01-01 as
// SQL Server's int-to-datetime conversion does.
std::optional<DateTime> datetime_argument(sqlite3_context* context, sqlite3_value* value) {
  switch (sqlite3_value_type(value)) {
    case SQLITE_TEXT: {
      auto parsed = parse_datetime_text(text_of(value));
      if (!parsed) fail_datetime_conversion(context);
      return parsed;
    }
    case SQLITE_INTEGER: {
      auto moved = date_add("day", sqlite3_value_int64(value), DateTime{});
      if (!moved) fail_datetime_conversion(context);
      return moved;
    }
    default:
      fail(context, "22018", 529, "Explicit conversion from data type float to datetime is not allowed.");
      return std::nullopt;
  }
}

void result_text(sqlite3_context* context, const std::string& text) {
  sqlite3_result_text(context, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void ss_int(sqlite3_context* context, int, sqlite3_value** argv) {
  sqlite3_value* value = argv[0];
  switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
      sqlite3_result_null(context);
      return;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
      sqlite3_result_value(context, value);
      return;
    default:
      break;
  }
  std::string text = text_of(value);
  std::int64_t number = 0;
  switch (parse_whole_number(text, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(),
                             number)) {
    case WholeNumberParse::ok:
      sqlite3_result_int64(context, number);
      return;
    case WholeNumberParse::overflow:
      fail(context, "22003", 248, "The conversion of the nvarchar value '" + text + "' overflowed an int column.");
      return;
    case WholeNumberParse::invalid:
      fail(context, "22018", 245, "Conversion failed when converting the nvarchar value '" + text + "' to data type int.");
      return;
  }
}

void ss_date(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(context);
  if (auto value = datetime_argument(context, argv[0])) result_text(context, format_date(*value));
}

void ss_datetime(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(context);
  if (auto value = datetime_argument(context, argv[0])) result_text(context, format_datetime(*value));
}

void ss_year(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(context);
  if (auto value = datetime_argument(context, argv[0])) sqlite3_result_int(context, value->year);
}

void ss_right(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    return sqlite3_result_null(context);
  }
  std::int64_t count = sqlite3_value_int64(argv[1]);
  if (count < 0) return fail(context, "42000", 536, "Invalid length parameter passed to the right function.");
  // Counted back from the end in characters: a byte that is not a UTF-8 continuation byte starts one.
  const std::string_view text = view_of(argv[0]);
  std::size_t byte = text.size();
  for (std::int64_t left = count; left > 0 && byte > 0; --left) {
    do {
      --byte;
    } while (byte > 0 && (static_cast<unsigned char>(text[byte]) & 0xC0) == 0x80);
  }
  const std::string_view last = text.substr(byte);
  sqlite3_result_text(context, last.data(), static_cast<int>(last.size()), SQLITE_TRANSIENT);
}

void ss_getdate(sqlite3_context* context, int, sqlite3_value**) { result_text(context, format_datetime(local_now())); }

void ss_dateadd(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[1]) == SQLITE_NULL || sqlite3_value_type(argv[2]) == SQLITE_NULL) {
    return sqlite3_result_null(context);
  }
  auto base = datetime_argument(context, argv[2]);
  if (!base) return;
  auto moved = date_add(text_of(argv[0]), sqlite3_value_int64(argv[1]), *base);
  if (!moved) return fail(context, "42000", 155, "'" + text_of(argv[0]) + "' is not a recognized dateadd option.");
  result_text(context, format_datetime(*moved));
}

void ss_newid(sqlite3_context* context, int, sqlite3_value**) { result_text(context, new_uuid()); }

// Simple case folding of one code point: ASCII, Latin-1 and Latin Extended-A, Greek and
// Cyrillic capitals; enough for the names the kiosk sees (scripts without case pass unchanged).
char32_t fold(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x178 && c != 0x17F) {
    bool odd_pairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (odd_pairs) return (c % 2 == 1) ? c + 1 : c;
    return (c % 2 == 0) ? c + 1 : c;
  }
  if (c >= 0x391 && c <= 0x3AB) return c + 32;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

std::u32string folded(std::string_view text) {
  std::u32string out;
  std::u16string wide = utf16_from_utf8(text);
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t c = wide[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size()) c = 0x10000 + ((c - 0xD800) << 10) + (wide[++i] - 0xDC00);
    out += fold(c);
  }
  return out;
}

// The default collation ignores trailing blanks when comparing.
std::u32string comparable(std::string_view text) {
  std::u32string f = folded(text);
  while (!f.empty() && f.back() == U' ') f.pop_back();
  return f;
}

// Equality under the default collation. ASCII texts (the digits, dates and codes of most
// comparisons) are compared in place: their folding is A-Z to a-z, which needs no copies.
bool collation_equal(std::string_view a, std::string_view b) {
  const auto is_ascii = [](std::string_view t) {
    return std::all_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  };
  if (!is_ascii(a) || !is_ascii(b)) return comparable(a) == comparable(b);
  while (!a.empty() && a.back() == ' ') a.remove_suffix(1);
  while (!b.empty() && b.back() == ' ') b.remove_suffix(1);
  if (a.size() != b.size()) return false;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

int ss_ci_compare(void*, int left_bytes, const void* left, int right_bytes, const void* right) {
  std::u32string a = comparable({static_cast<const char*>(left), static_cast<std::size_t>(left_bytes)});
  std::u32string b = comparable({static_cast<const char*>(right), static_cast<std::size_t>(right_bytes)});
  return a.compare(b);
}

bool like_match(const std::u32string& s, std::size_t si, const std::u32string& p, std::size_t pi) {
  while (pi < p.size()) {
    char32_t c = p[pi];
    if (c == U'%') {
      while (pi < p.size() && p[pi] == U'%') ++pi;
      if (pi == p.size()) return true;
      for (std::size_t k = si; k <= s.size(); ++k) {
        if (like_match(s, k, p, pi)) return true;
      }
      return false;
    }
    if (si >= s.size()) return false;
    if (c == U'_') {
      ++si;
      ++pi;
      continue;
    }
    if (c == U'[') {
      std::size_t close = p.find(U']', pi + 2);
      if (close == std::u32string::npos) {
        // An unclosed bracket matches nothing, as in SQL Server.
        return false;
      }
      std::size_t k = pi + 1;
      bool negate = false;
      if (p[k] == U'^' && close > k + 1) {
        negate = true;
        ++k;
      }
      bool found = false;
      for (; k < close; ++k) {
        if (k + 2 < close && p[k + 1] == U'-') {
          found = found || (s[si] >= p[k] && s[si] <= p[k + 2]);
          k += 2;
        } else {
          found = found || s[si] == p[k];
        }
      }
      if (found == negate) return false;
      ++si;
      pi = close + 1;
      continue;
    }
    if (s[si] != c) return false;
    ++si;
    ++pi;
  }
  return si == s.size();
}

void ss_like(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    return sqlite3_result_null(context);
  }
  std::u32string value = folded(text_of(argv[0]));
  std::u32string pattern = folded(text_of(argv[1]));
  // A bracket whose first member is ']' is literal; the simple scan above handles the rest.
  sqlite3_result_int(context, like_match(value, 0, pattern, 0) ? 1 : 0);
}

void ss_eqt(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    return sqlite3_result_null(context);
  }
  int right_type = sqlite3_value_type(argv[1]);
  if (right_type == SQLITE_INTEGER || right_type == SQLITE_FLOAT) {
    // int ranks above nvarchar: the column's text is converted, and may fail.
    std::string text = text_of(argv[0]);
    std::int64_t number = 0;
    if (parse_whole_number(text, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
                           number) != WholeNumberParse::ok) {
      return fail(context, "22018", 245,
                  "Conversion failed when converting the nvarchar value '" + text + "' to data type int.");
    }
    return sqlite3_result_int(context, right_type == SQLITE_INTEGER ? number == sqlite3_value_int64(argv[1])
                                                                    : static_cast<double>(number) ==
                                                                          sqlite3_value_double(argv[1]));
  }
  sqlite3_result_int(context, collation_equal(view_of(argv[0]), view_of(argv[1])) ? 1 : 0);
}

// The bounds of a range of plain (BINARY) text order that holds every text ss_eqt finds equal
// to `wanted`, so that a look-up can seek an index on the bare column. Folding changes letters
// only, and no character folds into an ASCII character that is not a letter but that character
// itself; so every equal text starts with the part of `wanted` (trailing blanks dropped) before
// its first letter or non-ASCII character. When that part is the whole text, an equal text is
// it followed by blanks only, all below the text followed by '!'.
struct TextRange {
  std::string low;
  std::optional<std::string> high;  // none: above every text
};

TextRange eqt_range(std::string wanted) {
  while (!wanted.empty() && wanted.back() == ' ') wanted.pop_back();
  std::size_t plain = 0;
  while (plain < wanted.size()) {
    const auto c = static_cast<unsigned char>(wanted[plain]);
    if (c >= 0x80 || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) break;
    ++plain;
  }
  if (plain == wanted.size()) return {wanted, wanted + '!'};
  std::string prefix = wanted.substr(0, plain);
  if (prefix.empty()) return {prefix, std::nullopt};
  std::string high = prefix;
  high.back() = static_cast<char>(high.back() + 1);  // an ASCII byte plus one sorts right after it
  return {prefix, high};
}

// A number compared with a text column converts the column's text (ss_eqt), so any text may
// equal it: its range is unbounded. NULL equals nothing.
void ss_eqt_low(sqlite3_context* context, int, sqlite3_value** argv) {
  switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL: return sqlite3_result_null(context);
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: return result_text(context, std::string());
    default: return result_text(context, eqt_range(text_of(argv[0])).low);
  }
}

// SQLite orders every blob above every text: the empty blob stands for "no upper bound".
void ss_eqt_high(sqlite3_context* context, int, sqlite3_value** argv) {
  std::optional<std::string> high;
  switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL: return sqlite3_result_null(context);
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: break;
    default: high = eqt_range(text_of(argv[0])).high;
  }
  if (high) return result_text(context, *high);
  sqlite3_result_zeroblob(context, 0);
}

}  // namespace

int register_sqlserver_functions(sqlite3* db) {
  struct Function {
    const char* name;
    int arguments;
    void (*call)(sqlite3_context*, int, sqlite3_value**);
    bool deterministic;
  };
  static constexpr Function functions[] = {
      {"ss_int", 1, ss_int, true},           {"ss_date", 1, ss_date, true},
      {"ss_datetime", 1, ss_datetime, true}, {"ss_year", 1, ss_year, true},
      {"ss_right", 2, ss_right, true},       {"ss_dateadd", 3, ss_dateadd, true},
      {"ss_like", 2, ss_like, true},         {"ss_eqt", 2, ss_eqt, true},
      {"ss_eqt_low", 1, ss_eqt_low, true},   {"ss_eqt_high", 1, ss_eqt_high, true},
      // GETDATE is evaluated once per statement on SQL Server; a deterministic function without
      // arguments is factored out of the row loop by SQLite in the same way.
      {"ss_getdate", 0, ss_getdate, true},   {"ss_newid", 0, ss_newid, false},
  };
  for (const Function& f : functions) {
    int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
    int rc = sqlite3_create_function_v2(db, f.name, f.arguments, flags, nullptr, f.call, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return rc;
  }
  return sqlite3_create_collation_v2(db, "ss_ci", SQLITE_UTF8, nullptr, ss_ci_compare, nullptr);
}

}  // namespace kiosk::standin
