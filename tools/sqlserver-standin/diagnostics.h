#pragma once
// Diagnostic records as SQL Server's drivers report them (SQLSTATE, native error, message), the
// exception that carries one out of the driver's internals, and the list each handle keeps until
// its next call.

#include <sql.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace kiosk::standin {

struct DiagnosticRecord {
  std::string sqlstate;  // five characters
  SQLINTEGER native_error = 0;
  std::string message;
};

// Thrown inside the driver; every entry point turns it into SQL_ERROR plus its records.
class DriverError : public std::runtime_error {
 public:
  explicit DriverError(std::vector<DiagnosticRecord> records);
  DriverError(std::string sqlstate, SQLINTEGER native_error, std::string message);
  const std::vector<DiagnosticRecord>& records() const { return records_; }

 private:
  std::vector<DiagnosticRecord> records_;
};

// SQLite functions report SQL Server failures through sqlite3_result_error; this encodes a record
// into that message and decodes it again after sqlite3_step.
std::string encode_for_sqlite(const DiagnosticRecord& record);
// The record an SQLite failure stands for: a record encoded by encode_for_sqlite, or the
// closest SQL Server diagnostic for SQLite's own result code and message.
DiagnosticRecord record_from_sqlite(int result_code, const std::string& message);

struct Diagnostics {
  std::vector<DiagnosticRecord> records;
  SQLRETURN return_code = SQL_SUCCESS;
  void clear() {
    records.clear();
    return_code = SQL_SUCCESS;
  }
  void add(DiagnosticRecord record) { records.push_back(std::move(record)); }
};

}  // namespace kiosk::standin
