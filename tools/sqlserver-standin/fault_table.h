#pragma once
// Injected failures: the rows of a database's table _standin_faults (pattern, sqlstate, message,
// remaining). A row fails the statements whose text contains `pattern`, or the connects
// (pattern CONNECT) or commits (pattern COMMIT), `remaining` more times (-1: always).

#include "diagnostics.h"

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace kiosk::standin {

enum class FaultPoint { connect, commit, statement };

struct Fault {
  std::int64_t row_id = 0;
  DiagnosticRecord record;
};

// The first active fault for `point` (for statements: whose pattern `text` contains), or
// nothing; a database without the table has no faults.
std::optional<Fault> find_fault(sqlite3* db, FaultPoint point, std::string_view text);

// Uses up one of the fault's remaining failures (faults with -1 never run out).
void use_up_fault(sqlite3* db, std::int64_t row_id);

}  // namespace kiosk::standin
