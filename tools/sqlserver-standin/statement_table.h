#pragma once
// The statements the kiosk sends, known by their text with every run of white space collapsed
// to one blank, each with the SQLite statement that does the same with the functions of
// sql_functions.h. Any other text is not SQL this server accepts.

#include <string>
#include <string_view>

namespace kiosk::standin {

// transaction_batch: a batch that runs as one transaction of its own, as SQL Server runs
// "SET XACT_ABORT ON; ... BEGIN TRANSACTION; ... COMMIT TRANSACTION; ...": with autocommit on
// it commits at its end, with autocommit off it stays in the open transaction (the batch's own
// transaction is nested in it), and any failure in it rolls the whole transaction back.
enum class StatementKind { read, write, locking_read, transaction_batch };

struct KnownStatement {
  const char* kiosk_text;  // the text as the kiosk sends it, blanks collapsed
  // One SQLite statement, or for a batch several separated by ";", all numbering the batch's
  // parameters alike (?1 is its first); the last one gives the result.
  const char* sqlite_text;
  StatementKind kind;
};

// `text` with leading and trailing white space removed and each inner run made one blank.
std::string collapse_white_space(std::string_view text);

// The entry for `text` (compared after collapse_white_space), or nullptr.
const KnownStatement* find_known_statement(std::string_view text);

// Number of "?" parameter markers in a kiosk text.
int parameter_count(std::string_view kiosk_text);

}  // namespace kiosk::standin
