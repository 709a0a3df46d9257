#include "data_conversion.h"

#include "sqlserver_values.h"
#include "wide_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace kiosk::standin {

namespace {

std::string format_real(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

std::string timestamp_text(const SQL_TIMESTAMP_STRUCT& ts) {
  DateTime value{ts.year, ts.month, ts.day, ts.hour, ts.minute, ts.second, static_cast<int>(ts.fraction / 1000000)};
  if (!is_valid_date(value.year, value.month, value.day) || value.hour > 23 || value.minute > 59 || value.second > 59) {
    throw DriverError("22008", 0, "Datetime field overflow");
  }
  return format_datetime(value);
}

// Decimal text with exactly `scale` digits after the point (SQL Server's DECIMAL(p, s) form).
std::string decimal_text(const Cell& cell, int scale) {
  std::string text;
  if (const auto* i = std::get_if<std::int64_t>(&cell)) {
    text = std::to_string(*i);
  } else if (const auto* d = std::get_if<double>(&cell)) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", scale, *d);
    return buffer;
  } else {
    text = std::get<std::string>(cell);
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) throw DriverError("22018", 0, "Invalid character value for cast");
    if (text.find_first_of("eE") != std::string::npos) {
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, "%.*f", scale, value);
      return buffer;
    }
  }
  std::size_t point = text.find('.');
  std::string whole = point == std::string::npos ? text : text.substr(0, point);
  std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
  fraction.resize(static_cast<std::size_t>(scale), '0');
  return scale > 0 ? whole + "." + fraction : whole;
}

DateTime datetime_of(const Cell& cell) {
  if (const auto* text = std::get_if<std::string>(&cell)) {
    if (auto value = parse_datetime_text(*text)) return *value;
    throw DriverError("22007", 241, "Conversion failed when converting date and/or time from character string.");
  }
  if (const auto* days = std::get_if<std::int64_t>(&cell)) {
    if (auto value = date_add("day", *days, DateTime{})) return *value;
  }
  throw DriverError("07006", 0, "Restricted data type attribute violation");
}

// A number from a cell: integers exactly, text read as a decimal number (blanks allowed).
struct Number {
  bool integral = true;
  std::int64_t whole = 0;
  double real = 0;
};

Number number_of(const Cell& cell) {
  if (const auto* i = std::get_if<std::int64_t>(&cell)) return {true, *i, static_cast<double>(*i)};
  if (const auto* d = std::get_if<double>(&cell)) return {false, 0, *d};
  const std::string& text = std::get<std::string>(cell);
  std::int64_t whole = 0;
  if (parse_whole_number(text, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
                         whole) == WholeNumberParse::ok && text.find_first_not_of(' ') != std::string::npos) {
    return {true, whole, static_cast<double>(whole)};
  }
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  while (end != nullptr && *end == ' ') ++end;
  if (end == text.c_str() || (end != nullptr && *end != '\0')) {
    throw DriverError("22018", 0, "Invalid character value for cast");
  }
  return {false, 0, value};
}

template <typename T>
SQLRETURN write_fixed(const T& value, SQLPOINTER target, SQLLEN* indicator) {
  if (target != nullptr) std::memcpy(target, &value, sizeof(T));
  if (indicator != nullptr) *indicator = sizeof(T);
  return SQL_SUCCESS;
}

SQLRETURN write_integer(const Cell& cell, SQLSMALLINT c_type, SQLPOINTER target, SQLLEN* indicator,
                        Diagnostics& diagnostics) {
  Number number = number_of(cell);
  bool fraction_dropped = !number.integral && std::trunc(number.real) != number.real;
  double real = number.integral ? static_cast<double>(number.whole) : std::trunc(number.real);
  std::int64_t whole = number.integral ? number.whole : static_cast<std::int64_t>(real);
  auto in_range = [&](double low, double high) {
    if (real < low || real > high) throw DriverError("22003", 0, "Numeric value out of range");
  };
  SQLRETURN rc = SQL_SUCCESS;
  switch (c_type) {
    case SQL_C_SBIGINT:
      if (!number.integral) in_range(-9.2e18, 9.2e18);
      rc = write_fixed<SQLBIGINT>(whole, target, indicator);
      break;
    case SQL_C_UBIGINT:
      in_range(0, 1.8e19);
      rc = write_fixed<SQLUBIGINT>(static_cast<SQLUBIGINT>(whole), target, indicator);
      break;
    case SQL_C_LONG:
    case SQL_C_SLONG:
      in_range(std::numeric_limits<SQLINTEGER>::min(), std::numeric_limits<SQLINTEGER>::max());
      rc = write_fixed<SQLINTEGER>(static_cast<SQLINTEGER>(whole), target, indicator);
      break;
    case SQL_C_ULONG:
      in_range(0, std::numeric_limits<SQLUINTEGER>::max());
      rc = write_fixed<SQLUINTEGER>(static_cast<SQLUINTEGER>(whole), target, indicator);
      break;
    case SQL_C_SHORT:
    case SQL_C_SSHORT:
      in_range(std::numeric_limits<SQLSMALLINT>::min(), std::numeric_limits<SQLSMALLINT>::max());
      rc = write_fixed<SQLSMALLINT>(static_cast<SQLSMALLINT>(whole), target, indicator);
      break;
    case SQL_C_USHORT:
      in_range(0, std::numeric_limits<SQLUSMALLINT>::max());
      rc = write_fixed<SQLUSMALLINT>(static_cast<SQLUSMALLINT>(whole), target, indicator);
      break;
    case SQL_C_TINYINT:
    case SQL_C_STINYINT:
      in_range(-128, 127);
      rc = write_fixed<SQLSCHAR>(static_cast<SQLSCHAR>(whole), target, indicator);
      break;
    case SQL_C_UTINYINT:
    case SQL_C_BIT:
      in_range(0, c_type == SQL_C_BIT ? 1 : 255);
      rc = write_fixed<SQLCHAR>(static_cast<SQLCHAR>(whole), target, indicator);
      break;
    default:
      throw DriverError("HY003", 0, "Program type out of range");
  }
  if (fraction_dropped) {
    diagnostics.add({"01S07", 0, "Fractional truncation"});
    return SQL_SUCCESS_WITH_INFO;
  }
  return rc;
}

SQLRETURN write_pieces(const std::string& bytes, std::size_t unit, SQLPOINTER target, SQLLEN buffer_length,
                       SQLLEN* indicator, std::size_t& offset, bool terminated, Diagnostics& diagnostics) {
  // `bytes` holds the whole value in the buffer's encoding; `unit` is the size of one character.
  if (offset > 0 && offset >= bytes.size()) return SQL_NO_DATA;
  std::size_t remaining = bytes.size() - offset;
  if (indicator != nullptr) *indicator = static_cast<SQLLEN>(remaining);
  std::size_t room = buffer_length > 0 ? static_cast<std::size_t>(buffer_length) : 0;
  std::size_t terminator = terminated ? unit : 0;
  std::size_t copy = 0;
  if (target != nullptr && room >= terminator) {
    copy = std::min(remaining, (room - terminator) / unit * unit);
    if (unit == 2 && copy < remaining && copy >= 2) {
      // Never end a piece inside a surrogate pair.
      auto last = static_cast<unsigned char>(bytes[offset + copy - 1]);
      if (last >= 0xD8 && last <= 0xDB) copy -= 2;
    }
    if (unit == 1 && terminated && copy < remaining) {
      // Nor inside a UTF-8 sequence.
      while (copy > 0 && (static_cast<unsigned char>(bytes[offset + copy]) & 0xC0) == 0x80) --copy;
    }
    std::memcpy(target, bytes.data() + offset, copy);
    if (terminated) std::memset(static_cast<char*>(target) + copy, 0, unit);
  }
  if (copy < remaining) {
    // A buffer too small for anything leaves the position where it was, so that the
    // application may ask again with a larger one.
    offset += copy;
    diagnostics.add({"01004", 0, "String data, right truncated"});
    return SQL_SUCCESS_WITH_INFO;
  }
  offset = bytes.size() + 1;  // everything handed out: the next call for this column is SQL_NO_DATA
  return SQL_SUCCESS;
}

SQLSMALLINT default_c_type(SQLSMALLINT sql_type) {
  switch (sql_type) {
    case SQL_INTEGER: return SQL_C_SLONG;
    case SQL_BIGINT: return SQL_C_SBIGINT;
    case SQL_DECIMAL: return SQL_C_CHAR;
    case SQL_DOUBLE: return SQL_C_DOUBLE;
    case SQL_BIT: return SQL_C_BIT;
    case SQL_TYPE_TIMESTAMP: return SQL_C_TYPE_TIMESTAMP;
    case SQL_TYPE_DATE: return SQL_C_TYPE_DATE;
    default: return SQL_C_WCHAR;
  }
}

}  // namespace

ParameterValue read_parameter(const ParameterBinding& b) {
  if (!b.bound) throw DriverError("07002", 0, "COUNT field incorrect");
  SQLLEN length = b.indicator != nullptr ? *b.indicator : SQL_NTS;
  if (length == SQL_NULL_DATA || b.value == nullptr) return {std::monostate{}, "null"};
  if (length == SQL_DATA_AT_EXEC || length <= SQL_LEN_DATA_AT_EXEC_OFFSET || length == SQL_DEFAULT_PARAM) {
    throw DriverError("HYC00", 0, "Optional feature not implemented: parameter data at execution");
  }
  SQLSMALLINT c_type = b.c_type;
  if (c_type == SQL_C_DEFAULT) c_type = default_c_type(b.sql_type);
  switch (c_type) {
    case SQL_C_WCHAR: {
      auto* text = static_cast<const SQLWCHAR*>(b.value);
      std::string utf8 = utf8_from_wide(text, length == SQL_NTS ? SQL_NTS : length / 2);
      bool numeric = b.sql_type == SQL_DECIMAL || b.sql_type == SQL_NUMERIC;
      if (numeric) {
        Number n = number_of(utf8);
        return n.integral ? ParameterValue{n.whole, "decimal"} : ParameterValue{n.real, "decimal"};
      }
      return {utf8, "text"};
    }
    case SQL_C_CHAR: {
      auto* text = static_cast<const char*>(b.value);
      std::string utf8 = length == SQL_NTS ? std::string(text) : std::string(text, static_cast<std::size_t>(length));
      if (b.sql_type == SQL_DECIMAL || b.sql_type == SQL_NUMERIC) {
        Number n = number_of(utf8);
        return n.integral ? ParameterValue{n.whole, "decimal"} : ParameterValue{n.real, "decimal"};
      }
      return {utf8, "text"};
    }
    case SQL_C_SBIGINT: return {static_cast<std::int64_t>(*static_cast<const SQLBIGINT*>(b.value)), "integer"};
    case SQL_C_UBIGINT: return {static_cast<std::int64_t>(*static_cast<const SQLUBIGINT*>(b.value)), "integer"};
    case SQL_C_LONG:
    case SQL_C_SLONG: return {static_cast<std::int64_t>(*static_cast<const SQLINTEGER*>(b.value)), "integer"};
    case SQL_C_ULONG: return {static_cast<std::int64_t>(*static_cast<const SQLUINTEGER*>(b.value)), "integer"};
    case SQL_C_SHORT:
    case SQL_C_SSHORT: return {static_cast<std::int64_t>(*static_cast<const SQLSMALLINT*>(b.value)), "integer"};
    case SQL_C_USHORT: return {static_cast<std::int64_t>(*static_cast<const SQLUSMALLINT*>(b.value)), "integer"};
    case SQL_C_TINYINT:
    case SQL_C_STINYINT: return {static_cast<std::int64_t>(*static_cast<const SQLSCHAR*>(b.value)), "integer"};
    case SQL_C_UTINYINT:
    case SQL_C_BIT: return {static_cast<std::int64_t>(*static_cast<const SQLCHAR*>(b.value)), "integer"};
    case SQL_C_DOUBLE: return {*static_cast<const SQLDOUBLE*>(b.value), "real"};
    case SQL_C_FLOAT: return {static_cast<double>(*static_cast<const SQLREAL*>(b.value)), "real"};
    case SQL_C_TYPE_TIMESTAMP:
    case SQL_C_TIMESTAMP: return {timestamp_text(*static_cast<const SQL_TIMESTAMP_STRUCT*>(b.value)), "timestamp"};
    case SQL_C_TYPE_DATE:
    case SQL_C_DATE: {
      const auto& d = *static_cast<const SQL_DATE_STRUCT*>(b.value);
      if (!is_valid_date(d.year, d.month, d.day)) throw DriverError("22008", 0, "Datetime field overflow");
      return {format_date(DateTime{d.year, d.month, d.day}), "date"};
    }
    case SQL_C_TYPE_TIME:
    case SQL_C_TIME: {
      const auto& t = *static_cast<const SQL_TIME_STRUCT*>(b.value);
      char text[24];
      std::snprintf(text, sizeof text, "%02u:%02u:%02u", t.hour, t.minute, t.second);
      return {std::string(text), "time"};
    }
    case SQL_C_BINARY: {
      std::size_t bytes = length >= 0 ? static_cast<std::size_t>(length) : static_cast<std::size_t>(b.buffer_length);
      return {std::string(static_cast<const char*>(b.value), bytes), "binary"};
    }
    default:
      throw DriverError("HY003", 0, "Program type out of range");
  }
}

std::string cell_text(const Cell& cell, const ColumnInfo& column) {
  if (std::holds_alternative<std::monostate>(cell)) return {};
  switch (column.sql_type) {
    case SQL_TYPE_TIMESTAMP: return format_datetime(datetime_of(cell));
    case SQL_TYPE_DATE: return format_date(datetime_of(cell));
    case SQL_DECIMAL: {
      std::string text = decimal_text(cell, column.digits);
      if (column.decimal_without_leading_zero && column.digits > 0) {
        const std::size_t zero = text.front() == '-' ? 1 : 0;
        if (text.compare(zero, 2, "0.") == 0) text.erase(zero, 1);
      }
      return text;
    }
    default: break;
  }
  if (const auto* i = std::get_if<std::int64_t>(&cell)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&cell)) return format_real(*d);
  return std::get<std::string>(cell);
}

SQLRETURN write_cell(const Cell& cell, const ColumnInfo& column, SQLSMALLINT c_type, SQLPOINTER target,
                     SQLLEN buffer_length, SQLLEN* indicator, std::size_t& offset, Diagnostics& diagnostics) {
  try {
    if (c_type == SQL_C_DEFAULT) c_type = default_c_type(column.sql_type);
    bool piecewise = c_type == SQL_C_WCHAR || c_type == SQL_C_CHAR || c_type == SQL_C_BINARY;
    if (!piecewise && offset > 0) return SQL_NO_DATA;
    if (std::holds_alternative<std::monostate>(cell)) {
      if (offset > 0) return SQL_NO_DATA;
      if (indicator == nullptr) throw DriverError("22002", 0, "Indicator variable required but not supplied");
      *indicator = SQL_NULL_DATA;
      offset = 1;
      return SQL_SUCCESS;
    }
    switch (c_type) {
      case SQL_C_WCHAR: {
        std::u16string wide = utf16_from_utf8(cell_text(cell, column));
        std::string bytes(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
        return write_pieces(bytes, 2, target, buffer_length, indicator, offset, true, diagnostics);
      }
      case SQL_C_CHAR:
        return write_pieces(cell_text(cell, column), 1, target, buffer_length, indicator, offset, true, diagnostics);
      case SQL_C_BINARY: {
        std::string bytes = std::holds_alternative<std::string>(cell) ? std::get<std::string>(cell)
                                                                     : cell_text(cell, column);
        return write_pieces(bytes, 1, target, buffer_length, indicator, offset, false, diagnostics);
      }
      case SQL_C_DOUBLE:
      case SQL_C_FLOAT: {
        offset = 1;
        Number n = number_of(column.sql_type == SQL_DECIMAL ? Cell{decimal_text(cell, column.digits)} : cell);
        double value = n.integral ? static_cast<double>(n.whole) : n.real;
        if (c_type == SQL_C_FLOAT) return write_fixed<SQLREAL>(static_cast<SQLREAL>(value), target, indicator);
        return write_fixed<SQLDOUBLE>(value, target, indicator);
      }
      case SQL_C_TYPE_TIMESTAMP:
      case SQL_C_TIMESTAMP: {
        offset = 1;
        if (column.sql_type != SQL_TYPE_TIMESTAMP && column.sql_type != SQL_TYPE_DATE &&
            !std::holds_alternative<std::string>(cell)) {
          throw DriverError("07006", 0, "Restricted data type attribute violation");
        }
        DateTime v = datetime_of(cell);
        SQL_TIMESTAMP_STRUCT ts{static_cast<SQLSMALLINT>(v.year), static_cast<SQLUSMALLINT>(v.month),
                                static_cast<SQLUSMALLINT>(v.day),  static_cast<SQLUSMALLINT>(v.hour),
                                static_cast<SQLUSMALLINT>(v.minute), static_cast<SQLUSMALLINT>(v.second),
                                static_cast<SQLUINTEGER>(v.millisecond) * 1000000u};
        return write_fixed(ts, target, indicator);
      }
      case SQL_C_TYPE_DATE:
      case SQL_C_DATE: {
        offset = 1;
        if (column.sql_type != SQL_TYPE_TIMESTAMP && column.sql_type != SQL_TYPE_DATE &&
            !std::holds_alternative<std::string>(cell)) {
          throw DriverError("07006", 0, "Restricted data type attribute violation");
        }
        DateTime v = datetime_of(cell);
        SQL_DATE_STRUCT d{static_cast<SQLSMALLINT>(v.year), static_cast<SQLUSMALLINT>(v.month),
                          static_cast<SQLUSMALLINT>(v.day)};
        SQLRETURN rc = write_fixed(d, target, indicator);
        if (v.hour != 0 || v.minute != 0 || v.second != 0 || v.millisecond != 0) {
          diagnostics.add({"01S07", 0, "Fractional truncation"});
          return SQL_SUCCESS_WITH_INFO;
        }
        return rc;
      }
      default: {
        offset = 1;
        const Cell source = column.sql_type == SQL_DECIMAL ? Cell{decimal_text(cell, column.digits)} : cell;
        return write_integer(source, c_type, target, indicator, diagnostics);
      }
    }
  } catch (const DriverError& error) {
    for (const DiagnosticRecord& record : error.records()) diagnostics.add(record);
    return SQL_ERROR;
  }
}

}  // namespace kiosk::standin
