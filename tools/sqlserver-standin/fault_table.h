#pragma once
// Injected failures and slow answers: the rows of a database's table _standin_faults (pattern,
// sqlstate, message, remaining, delay_ms). A row applies to the statements whose text contains
// `pattern`, or to the connects (pattern CONNECT) or commits (pattern COMMIT), `remaining` more
// times (-1: always): it first takes `delay_ms` (connects and statements only, within their
// time-outs), then fails with its SQLSTATE, or, with an empty SQLSTATE, lets the call go on.
// Rows apply in the order they were added, so a row with an empty SQLSTATE, no delay and
// `remaining` 1 lets one call pass before the next row applies.

#include "diagnostics.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kiosk::standin {

enum class FaultPoint { connect, commit, statement };

struct Fault {
  std::int64_t row_id = 0;
  std::optional<DiagnosticRecord> failure;  // none: the call goes on after the delay
  std::chrono::milliseconds delay{0};
};

// The first active fault for `point` (for statements: whose pattern `text` contains), or
// nothing; a database without the table has no faults.
std::optional<Fault> find_fault(sqlite3* db, FaultPoint point, std::string_view text);

// Uses up one of the fault's remaining failures (faults with -1 never run out).
void use_up_fault(sqlite3* db, std::int64_t row_id);

}  // namespace kiosk::standin
