#include "diagnostics.h"

#include <sqlite3.h>

#include <regex>

namespace kiosk::standin {

namespace {
// Marks a message that carries an encoded record: "\x01SSSSS|native|message".
constexpr char kMarker = '\x01';

std::string joined_messages(const std::vector<DiagnosticRecord>& records) {
  std::string text;
  for (const DiagnosticRecord& record : records) {
    if (!text.empty()) text += "; ";
    text += "[" + record.sqlstate + "] " + record.message;
  }
  return text;
}
}  // namespace

DriverError::DriverError(std::vector<DiagnosticRecord> records)
    : std::runtime_error(joined_messages(records)), records_(std::move(records)) {}

DriverError::DriverError(std::string sqlstate, SQLINTEGER native_error, std::string message)
    : DriverError(std::vector<DiagnosticRecord>{{std::move(sqlstate), native_error, std::move(message)}}) {}

std::string encode_for_sqlite(const DiagnosticRecord& record) {
  return std::string(1, kMarker) + record.sqlstate + "|" + std::to_string(record.native_error) + "|" +
         record.message;
}

DiagnosticRecord record_from_sqlite(int result_code, const std::string& message) {
  // sqlite3_errmsg may carry the encoded text anywhere (SQLite does not prefix function errors,
  // but be lenient).
  std::size_t marker = message.find(kMarker);
  if (marker != std::string::npos) {
    std::string rest = message.substr(marker + 1);
    std::size_t first = rest.find('|');
    std::size_t second = rest.find('|', first + 1);
    if (first != std::string::npos && second != std::string::npos) {
      return {rest.substr(0, first), static_cast<SQLINTEGER>(std::stol(rest.substr(first + 1, second - first - 1))),
              rest.substr(second + 1)};
    }
  }
  int primary = result_code & 0xFF;
  if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
    return {"HYT00", 1222, "Lock request time out period exceeded."};
  }
  if (primary == SQLITE_CONSTRAINT) {
    std::smatch match;
    static const std::regex not_null(R"(NOT NULL constraint failed: (\w+)\.(\w+))");
    static const std::regex unique(R"(UNIQUE constraint failed: (\w+)\.(\w+))");
    static const std::regex truncation(R"(CHECK constraint failed: length_(\w+)__(\w+))");
    if (std::regex_search(message, match, not_null)) {
      return {"23000", 515,
              "Cannot insert the value NULL into column '" + match[2].str() + "', table '" + match[1].str() +
                  "'; column does not allow nulls. The statement fails."};
    }
    if (std::regex_search(message, match, unique)) {
      return {"23000", 2627,
              "Violation of UNIQUE KEY constraint. Cannot insert duplicate key in object '" + match[1].str() +
                  "'. The duplicate key value is in column '" + match[2].str() + "'."};
    }
    if (std::regex_search(message, match, truncation)) {
      return {"22001", 2628,
              "String or binary data would be truncated in table '" + match[1].str() + "', column '" +
                  match[2].str() + "'."};
    }
    return {"23000", 547, "The statement conflicted with a constraint: " + message};
  }
  if (message.find("no such table") != std::string::npos) {
    return {"42S02", 208, "Invalid object name: " + message};
  }
  if (message.find("no such column") != std::string::npos || message.find("ambiguous column") != std::string::npos) {
    return {"42S22", 207, "Invalid column name: " + message};
  }
  return {"HY000", 0, "SQLite: " + message};
}

}  // namespace kiosk::standin
