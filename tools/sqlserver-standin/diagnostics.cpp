/*
 * Carries failures as SQLSTATE records through C++ exceptions and through SQLite's plain error
 * text. A record packed into a function's error message by encode_for_sqlite is unpacked by
 * record_from_sqlite once the statement has failed. Errors raised by SQLite itself are classified
 * there from the result code first and the wording second, so those patterns must match SQLite's
 * English messages exactly.
 */
#include "diagnostics.h"

#include <sqlite3.h>

#include <cctype>
#include <optional>
#include <utility>

namespace kiosk::standin {

namespace {
// Marks a message that carries an encoded record: "\x01SSSSS|native|message".
constexpr char kMarker = '\x01';

// Two records give "[23000] a; [01000] b"; this becomes the exception's what().
std::string joined_messages(const std::vector<DiagnosticRecord>& records) {
  std::string text;
  for (const DiagnosticRecord& record : records) {
    if (!text.empty()) text += "; ";
    text += "[" + record.sqlstate + "] " + record.message;
  }
  return text;
}

// The two names in "...PREFIX first SEPARATOR second..." (SQLite's constraint messages), each a
// run of word characters; nullopt when the message has no such part.
std::optional<std::pair<std::string, std::string>> names_after(const std::string& message, const std::string& prefix,
                                                               const std::string& separator) {
  const std::size_t start = message.find(prefix);
  if (start == std::string::npos) return std::nullopt;
  auto word_end = [&message](std::size_t from) {
    while (from < message.size() &&
           (std::isalnum(static_cast<unsigned char>(message[from])) != 0 || message[from] == '_')) {
      ++from;
    }
    return from;
  };
  // For "UNIQUE constraint failed: items.code" the prefix ends before "items", the separator is
  // the dot, and the result is {"items", "code"}. When several columns are listed, the second name
  // stops at the comma, so only the first column is reported.
  const std::size_t first_begin = start + prefix.size();
  // The separator's characters may be word characters too ("length_a__b"): the first name ends
  // at the separator's first occurrence after at least one character.
  const std::size_t first_end = message.find(separator, first_begin + 1);
  // A character that is not part of a word before the separator means it belongs to later text,
  // not to these names.
  if (first_end == std::string::npos || word_end(first_begin) < first_end) return std::nullopt;
  const std::size_t second_begin = first_end + separator.size();
  const std::size_t second_end = word_end(second_begin);
  if (second_end == second_begin) return std::nullopt;
  return std::make_pair(message.substr(first_begin, first_end - first_begin),
                        message.substr(second_begin, second_end - second_begin));
}
}  // namespace

// The base class is initialised before records_, so the text is built before the vector is moved
// from.
DriverError::DriverError(std::vector<DiagnosticRecord> records)
    : std::runtime_error(joined_messages(records)), records_(std::move(records)) {}

DriverError::DriverError(std::string sqlstate, SQLINTEGER native_error, std::string message)
    : DriverError(std::vector<DiagnosticRecord>{{std::move(sqlstate), native_error, std::move(message)}}) {}

// The SQLSTATE must not contain "|", because decoding splits at the first two; the message may
// contain more of them.
std::string encode_for_sqlite(const DiagnosticRecord& record) {
  return std::string(1, kMarker) + record.sqlstate + "|" + std::to_string(record.native_error) + "|" +
         record.message;
}

DiagnosticRecord record_from_sqlite(int result_code, const std::string& message) {
  // sqlite3_errmsg may carry the encoded text anywhere (SQLite does not prefix function errors,
  // but be lenient).
  std::size_t marker = message.find(kMarker);
  // An encoded record wins over the result code, which only says that a function failed. After the
  // marker, "22001|2628|a|b" gives 22001, 2628 and the message "a|b".
  if (marker != std::string::npos) {
    std::string rest = message.substr(marker + 1);
    std::size_t first = rest.find('|');
    std::size_t second = rest.find('|', first + 1);
    if (first != std::string::npos && second != std::string::npos) {
      return {rest.substr(0, first), static_cast<SQLINTEGER>(std::stol(rest.substr(first + 1, second - first - 1))),
              rest.substr(second + 1)};
    }
  }
  // Extended result codes keep the primary code in the low byte: SQLITE_CONSTRAINT_UNIQUE, 2067,
  // becomes 19, SQLITE_CONSTRAINT.
  int primary = result_code & 0xFF;
  if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
    return {"HYT00", 1222, "Lock request time out period exceeded."};
  }
  if (primary == SQLITE_CONSTRAINT) {
    if (auto names = names_after(message, "NOT NULL constraint failed: ", ".")) {
      return {"23000", 515,
              "Cannot insert the value NULL into column '" + names->second + "', table '" + names->first +
                  "'; column does not allow nulls. The statement fails."};
    }
    if (auto names = names_after(message, "UNIQUE constraint failed: ", ".")) {
      return {"23000", 2627,
              "Violation of UNIQUE KEY constraint. Cannot insert duplicate key in object '" + names->first +
                  "'. The duplicate key value is in column '" + names->second + "'."};
    }
    // Relies on CHECK constraints named length_TABLE__COLUMN: length_items__code reports table
    // items and column code. Other CHECK names fall through to the general 547 below.
    if (auto names = names_after(message, "CHECK constraint failed: length_", "__")) {
      return {"22001", 2628,
              "String or binary data would be truncated in table '" + names->first + "', column '" +
                  names->second + "'."};
    }
    return {"23000", 547, "The statement conflicted with a constraint: " + message};
  }
  // SQLite has no result code of its own for an unknown table or column, so only the message tells
  // them apart.
  if (message.find("no such table") != std::string::npos) {
    return {"42S02", 208, "Invalid object name: " + message};
  }
  if (message.find("no such column") != std::string::npos || message.find("ambiguous column") != std::string::npos) {
    return {"42S22", 207, "Invalid column name: " + message};
  }
  return {"HY000", 0, "SQLite: " + message};
}

}  // namespace kiosk::standin
