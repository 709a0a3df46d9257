/*
 * Takes a statement from its text to rows, with SQLite doing the work. Preparing looks the text up
 * among the known statements and compiles its SQLite form. Executing reads the bound parameters,
 * runs the compiled statements in order and copies the last one's rows into memory. Fetching then
 * hands those rows out through the cursor state, so it needs an execution or a supplied result
 * first. An execution records an event on success and on failure.
 */
#include "events.h"
#include "handles.h"

#include <sqlite3.h>

#include <algorithm>

namespace kiosk::standin {

namespace {

nlohmann::ordered_json parameter_json(const ParameterValue& value) {
  nlohmann::ordered_json json{{"kind", value.kind}};
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          json["value"] = nullptr;
        } else {
          json["value"] = v;
        }
      },
      value.cell);
  // The bytes themselves stay out of the event; a 16-byte value is recorded as 16.
  if (value.kind == "binary") json["value"] = std::get<std::string>(value.cell).size();
  return json;
}

// Parameter indexes start at 1 in SQLite, and a cell that holds none of the three types is bound
// as NULL.
void bind_cell(sqlite3_stmt* statement, int index, const Cell& cell) {
  if (const auto* i = std::get_if<std::int64_t>(&cell)) {
    sqlite3_bind_int64(statement, index, *i);
  } else if (const auto* d = std::get_if<double>(&cell)) {
    sqlite3_bind_double(statement, index, *d);
  } else if (const auto* t = std::get_if<std::string>(&cell)) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the cell need not outlive the call.
    sqlite3_bind_text(statement, index, t->data(), static_cast<int>(t->size()), SQLITE_TRANSIENT);
  } else {
    sqlite3_bind_null(statement, index);
  }
}

// Column indexes start at 0 here, unlike bind_cell. Text and blobs are copied by their byte count,
// so embedded zero bytes survive and the cell stays valid after the next step or reset.
Cell cell_of_column(sqlite3_stmt* statement, int index) {
  switch (sqlite3_column_type(statement, index)) {
    case SQLITE_INTEGER: return sqlite3_column_int64(statement, index);
    case SQLITE_FLOAT: return sqlite3_column_double(statement, index);
    case SQLITE_NULL: return std::monostate{};
    case SQLITE_BLOB: {
      const void* bytes = sqlite3_column_blob(statement, index);
      return std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(sqlite3_column_bytes(statement, index)));
    }
    default: {
      const unsigned char* text = sqlite3_column_text(statement, index);
      return std::string(reinterpret_cast<const char*>(text),
                         static_cast<std::size_t>(sqlite3_column_bytes(statement, index)));
    }
  }
}

}  // namespace

Statement::Statement(Connection* owner) : HandleBase(HandleTag::statement), connection(owner) {}

Statement::~Statement() { finalize(); }

void Statement::finalize() {
  for (sqlite3_stmt* statement : prepared_) sqlite3_finalize(statement);
  prepared_.clear();
}

// A text that is not in the table is no error here: it leaves no compiled statements and no
// columns, and execute refuses it. Old statements are finalized before the new text is looked up,
// so a failed prepare cannot leave them behind.
void Statement::prepare(std::string text) {
  close_cursor();
  finalize();
  text_ = std::move(text);
  known_ = find_known_statement(text_);
  prepared_columns_.clear();
  result_ = {};
  row_count_ = -1;
  if (known_ == nullptr) return;
  // Reading the schema waits for another connection's commit, within the query time-out.
  const TimeLimit limit = TimeLimit::seconds_from_now(query_timeout_seconds);
  LockWait wait(connection->db(), limit);
  const char* rest = known_->sqlite_text;
  // Each call moves rest past the one statement it compiled, so the check-in batch ends up as four
  // entries in prepared_, in the order they must run.
  while (*rest != '\0') {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(connection->db(), rest, -1, &statement, &rest);
    if (statement != nullptr) prepared_.push_back(statement);
    // Tested before rc, so that a lock wait that ran out is reported as a time-out and not as
    // SQLite's own error.
    if (wait.gave_up()) {
      finalize();
      throw query_timeout_error();
    }
    if (rc != SQLITE_OK) {
      // The database lacks a table or column the statement needs.
      DiagnosticRecord record = record_from_sqlite(rc, sqlite3_errmsg(connection->db()));
      finalize();
      throw DriverError({record});
    }
    if (statement == nullptr) break;  // only blanks were left
  }
  sqlite3_stmt* last = prepared_.back();
  int count = sqlite3_column_count(last);
  for (int i = 0; i < count; ++i) {
    // SQLite gives no declared type for an expression such as COUNT(*), hence the fallback to an
    // empty one.
    const char* declared = sqlite3_column_decltype(last, i);
    ColumnInfo column = column_of_declared_type(sqlite3_column_name(last, i), declared ? declared : "");
    column.decimal_without_leading_zero = connection->habits().decimals_without_leading_zero;
    prepared_columns_.push_back(std::move(column));
  }
}

int Statement::parameter_count() const {
  // An unknown text still has its markers counted, so that it reaches execution and is refused
  // there with SQL Server's syntax error rather than a parameter-count complaint.
  return standin::parameter_count(known_ != nullptr ? std::string_view(known_->kiosk_text) : std::string_view(text_));
}

const std::vector<ColumnInfo>& Statement::columns() const {
  // An open cursor describes its own result, which set_result may have supplied without any
  // prepared text; otherwise the prepared columns answer, even before execution.
  return cursor_open_ || prepared_.empty() ? result_.columns : prepared_columns_;
}

void Statement::execute() {
  close_cursor();
  nlohmann::ordered_json event{{"event", "execute"}, {"connection", connection->id()}, {"text", text_}};
  nlohmann::ordered_json parameter_list = nlohmann::ordered_json::array();
  // Everything the statement waits for (the round trip, a slow server, another connection's
  // lock) counts against its query time-out; when that ends, the statement fails and its
  // transaction is rolled back, as the driver's cancellation leaves it.
  const TimeLimit limit = TimeLimit::seconds_from_now(query_timeout_seconds);
  LockWait wait(connection->db(), limit);
  // Does not return: it records the event and throws, and the code after each call relies on that,
  // for example when it dereferences known_. The parameter list is captured by reference, so if
  // the third parameter is unbound the event still shows the first two.
  auto fail = [&](DiagnosticRecord record) {
    // A failing batch takes its whole transaction with it (XACT_ABORT).
    if (known_ != nullptr && known_->kind == StatementKind::transaction_batch) connection->abort_batch();
    if (limit.expired()) {
      record = query_timeout_error().records().front();
      connection->roll_back_after_timeout();
    }
    event["params"] = parameter_list;
    event["ok"] = false;
    event["sqlstate"] = record.sqlstate;
    event["message"] = record.message;
    record_event(std::move(event));
    throw DriverError({record});
  };
  if (!wait_round_trips(1, limit)) fail(query_timeout_error().records().front());
  if (known_ == nullptr) {
    fail({"42000", 102,
          "Incorrect syntax: the SQL Server stand-in knows only the kiosk's statements, not \"" +
              collapse_white_space(text_) + "\"."});
  }
  int count = parameter_count();
  std::vector<ParameterValue> values;
  try {
    for (int i = 0; i < count; ++i) {
      if (static_cast<std::size_t>(i) >= parameters.size() || !parameters[static_cast<std::size_t>(i)].bound) {
        throw DriverError("07002", 0, "COUNT field incorrect");
      }
      values.push_back(read_parameter(parameters[static_cast<std::size_t>(i)]));
      parameter_list.push_back(parameter_json(values.back()));
    }
    connection->before_statement(known_->kind, collapse_white_space(text_), wait, limit);
  } catch (const DriverError& error) {
    fail(error.records().front());
  }
  const bool batch = known_->kind == StatementKind::transaction_batch;
  ResultSet result;
  result.columns = prepared_columns_;
  // Order matters: the batch's first INSERT tests changes() = 0, which must still refer to the
  // UPDATE just before it.
  for (sqlite3_stmt* statement : prepared_) {
    // Each statement of a batch binds the parameters it numbers, ?1 being the batch's first.
    const int numbered = std::min(count, sqlite3_bind_parameter_count(statement));
    for (int i = 0; i < numbered; ++i) bind_cell(statement, i + 1, values[static_cast<std::size_t>(i)].cell);
    const bool gives_result = statement == prepared_.back();
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
      if (!gives_result) continue;
      std::vector<Cell> row;
      for (int c = 0; c < static_cast<int>(result.columns.size()); ++c) row.push_back(cell_of_column(statement, c));
      result.rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) {
      DiagnosticRecord record = record_from_sqlite(rc, sqlite3_errmsg(connection->db()));
      // No statement may stay in progress when fail rolls back, and SQLite may already have ended
      // the transaction itself on some errors, so the state is synchronized first.
      for (sqlite3_stmt* any : prepared_) {
        sqlite3_reset(any);
        sqlite3_clear_bindings(any);
      }
      connection->sync_transaction_state();
      fail(record);
    }
    if (!gives_result) {
      sqlite3_reset(statement);
      sqlite3_clear_bindings(statement);
    }
  }
  sqlite3_stmt* last = prepared_.back();
  // Only a plain write reports a count, 0 if it matched no row; reads and batches report -1.
  row_count_ = known_->kind == StatementKind::write ? sqlite3_changes(connection->db()) : -1;
  // The rows are already copied, so an open cursor does not keep a SQLite statement active.
  sqlite3_reset(last);
  sqlite3_clear_bindings(last);
  if (batch) {
    try {
      connection->finish_batch();
    } catch (const DriverError& error) {
      fail(error.records().front());
    }
  }
  event["params"] = parameter_list;
  event["ok"] = true;
  if (known_->kind == StatementKind::write) event["rows_affected"] = row_count_;
  record_event(std::move(event));
  // A result with columns but no rows still opens a cursor, and fetch then returns SQL_NO_DATA; a
  // write opens none.
  if (!result.columns.empty()) set_result(std::move(result));
}

void Statement::set_result(ResultSet result) {
  result_ = std::move(result);
  cursor_open_ = true;
  next_row_ = 0;
  on_row_ = false;
  data_column_ = 0;
  data_offset_ = 0;
}

// Keeps the column descriptions and drops only the rows; calling it with no open cursor is
// harmless.
void Statement::close_cursor() {
  cursor_open_ = false;
  on_row_ = false;
  result_.rows.clear();
}

SQLRETURN Statement::fetch() {
  if (!cursor_open_) throw DriverError("24000", 0, "Invalid cursor state");
  if (next_row_ >= result_.rows.size()) {
    on_row_ = false;
    return SQL_NO_DATA;
  }
  // From here the current row is next_row_ - 1: the first fetch moves it from 0 to 1 and reads row
  // 0.
  ++next_row_;
  on_row_ = true;
  data_column_ = 0;
  data_offset_ = 0;
  SQLRETURN rc = SQL_SUCCESS;
  for (std::size_t c = 0; c < column_bindings.size() && c < result_.columns.size(); ++c) {
    const ColumnBinding& binding = column_bindings[c];
    if (binding.target == nullptr && binding.indicator == nullptr) continue;
    // Bound columns are written from their start on every fetch, apart from the offset get_data
    // keeps.
    std::size_t offset = 0;
    SQLRETURN column_rc = write_cell(result_.rows[next_row_ - 1][c], result_.columns[c], binding.c_type, binding.target,
                                     binding.buffer_length, binding.indicator, offset, diagnostics);
    if (column_rc == SQL_ERROR) return SQL_ERROR;
    if (column_rc == SQL_SUCCESS_WITH_INFO) rc = SQL_SUCCESS_WITH_INFO;
  }
  return rc;
}

SQLRETURN Statement::get_data(SQLUSMALLINT column, SQLSMALLINT c_type, SQLPOINTER target, SQLLEN buffer_length,
                              SQLLEN* indicator) {
  if (!cursor_open_ || !on_row_) throw DriverError("24000", 0, "Invalid cursor state");
  if (column < 1 || column > result_.columns.size()) throw DriverError("07009", 0, "Invalid descriptor index");
  // The offset carries over only between successive calls for one column. Asking for columns 2, 2,
  // 3, 2 starts again at 0 on the third and fourth calls.
  if (column != data_column_) {
    data_column_ = column;
    data_offset_ = 0;
  }
  return write_cell(result_.rows[next_row_ - 1][column - 1u], result_.columns[column - 1u], c_type, target,
                    buffer_length, indicator, data_offset_, diagnostics);
}

}  // namespace kiosk::standin
