/*
 * Looks up injected faults in the database's own _standin_faults table and counts them down.
 * Finding a fault changes nothing: find_fault only reads the row, and the count drops when its row
 * id is passed to use_up_fault. Both run on the caller's connection, so a countdown made inside a
 * transaction is undone if that transaction rolls back.
 */
#include "fault_table.h"

#include <string>

namespace kiosk::standin {

namespace {
// Native error of a failure raised by the server's own code (RAISERROR without a number).
constexpr SQLINTEGER kUserError = 50000;
}  // namespace

std::optional<Fault> find_fault(sqlite3* db, FaultPoint point, std::string_view text) {
  const char* sql = nullptr;
  switch (point) {
    case FaultPoint::connect:
      sql = "SELECT rowid, sqlstate, message, delay_ms FROM _standin_faults WHERE pattern = 'CONNECT' AND remaining <> 0 "
            "ORDER BY rowid LIMIT 1";
      break;
    case FaultPoint::commit:
      sql = "SELECT rowid, sqlstate, message, delay_ms FROM _standin_faults WHERE pattern = 'COMMIT' AND remaining <> 0 "
            "ORDER BY rowid LIMIT 1";
      break;
    // instr compares literally and with case, so patterns have no wildcards. Rows for CONNECT and
    // COMMIT are excluded even when the statement's text contains those words.
    case FaultPoint::statement:
      sql = "SELECT rowid, sqlstate, message, delay_ms FROM _standin_faults WHERE pattern NOT IN ('CONNECT', 'COMMIT') AND "
            "remaining <> 0 AND instr(?1, pattern) > 0 ORDER BY rowid LIMIT 1";
      break;
  }
  sqlite3_stmt* query = nullptr;
  // A missing table makes the prepare fail, which counts as having no fault.
  if (sqlite3_prepare_v2(db, sql, -1, &query, nullptr) != SQLITE_OK) {
    sqlite3_finalize(query);
    return std::nullopt;
  }
  if (point == FaultPoint::statement) {
    sqlite3_bind_text(query, 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  std::optional<Fault> fault;
  if (sqlite3_step(query) == SQLITE_ROW) {
    auto column_text = [&](int i) {
      const unsigned char* value = sqlite3_column_text(query, i);
      return value == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(value));
    };
    fault = Fault{sqlite3_column_int64(query, 0), std::nullopt, std::chrono::milliseconds(sqlite3_column_int64(query, 3))};
    // A NULL SQLSTATE reads as empty too, leaving a fault that only delays.
    if (const std::string sqlstate = column_text(1); !sqlstate.empty()) {
      fault->failure = DiagnosticRecord{sqlstate, kUserError, column_text(2)};
    }
  }
  // Column text belongs to the query until here, so it has been copied into the fault first.
  sqlite3_finalize(query);
  return fault;
}

// The remaining > 0 test leaves -1 untouched and stops 0 from dropping to -1, which would make a
// spent fault permanent.
void use_up_fault(sqlite3* db, std::int64_t row_id) {
  sqlite3_stmt* update = nullptr;
  if (sqlite3_prepare_v2(db, "UPDATE _standin_faults SET remaining = remaining - 1 WHERE rowid = ?1 AND remaining > 0",
                         -1, &update, nullptr) == SQLITE_OK) {
    sqlite3_bind_int64(update, 1, row_id);
    sqlite3_step(update);
  }
  sqlite3_finalize(update);
}

}  // namespace kiosk::standin
