#include "checkin/checkin_processor.h"
#include "checkin/sql_statements.h"
#include "odbc/odbc.h"
#include "shell/log.h"

#include <algorithm>

namespace kiosk {
namespace {

// One lookup: its own connection and cursor, the first row only. Both are released on every
// path by their owners, the cursor first. Only the configuration error leaves this function.
std::optional<Patient> look_up(const CheckInProcessor& processor, const QString& store_id, const QString& sql,
                               const std::vector<DbValue>& parameters, const QString& not_found_line) {
  const QString connection_string = processor.create_store_connection_string(store_id);
  std::unique_ptr<OdbcConnection> connection = processor.get_db_connection(connection_string);
  if (!connection) return std::nullopt;
  try {
    std::unique_ptr<OdbcStatement> cursor = connection->statement();
    cursor->execute(sql, parameters);
    if (std::optional<std::vector<DbValue>> row = cursor->fetch()) {
      return CheckInProcessor::create_patient_object(*row, cursor->columns());
    }
    log::info(not_found_line);
  } catch (const OdbcError& e) {
    log::error(QLatin1String("Database error during patient verification: ") + e.diagnostic().text());
  }
  return std::nullopt;
}

// The typed number followed by "%", with LIKE's own characters made literal so that "1%" finds
// only addresses that begin with "1%".
QString address_pattern(const QString& address_number) {
  QString pattern;
  pattern.reserve(address_number.size() + 4);
  for (QChar c : address_number) {
    if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('[')) {
      pattern += QLatin1Char('[') + c + QLatin1Char(']');
    } else {
      pattern += c;
    }
  }
  return pattern + QLatin1Char('%');
}

}  // namespace

std::optional<Patient> CheckInProcessor::verify_patient_by_number(const QString& store_id,
                                                                  const QString& patient_no) const {
  return look_up(*this, store_id, sql::kPatientByNumber, {patient_no}, QLatin1String("Customer not found: ") + patient_no);
}

std::optional<Patient> CheckInProcessor::verify_patient_by_number_and_year(const QString& patient_no,
                                                                           const QString& birth_year,
                                                                           const QString& store_id) const {
  return look_up(*this, store_id, sql::kPatientByNumberAndYear, {patient_no, birth_year},
                 QLatin1String("Customer not found: ") + patient_no + QLatin1String(", ") + birth_year);
}

std::optional<Patient> CheckInProcessor::verify_patient_by_dob_and_phone(const QString& dob,
                                                                         const QString& last_four_digits,
                                                                         const QString& store_id) const {
  return look_up(*this, store_id, sql::kPatientByDobAndPhone, {dob, last_four_digits, last_four_digits},
                 QLatin1String("Customer not found: DOB ") + dob + QLatin1String(", Last 4 digits ") +
                     last_four_digits);
}

std::optional<Patient> CheckInProcessor::verify_patient_by_dob_and_address(const QString& dob,
                                                                           const QString& address_number,
                                                                           const QString& store_id) const {
  return look_up(*this, store_id, sql::kPatientByDobAndAddress, {dob, address_pattern(address_number)},
                 QLatin1String("Customer not found: DOB ") + dob + QLatin1String(", Address number ") +
                     address_number);
}

Patient CheckInProcessor::create_patient_object(const std::vector<DbValue>& row,
                                                const std::vector<OdbcColumn>& columns) {
  std::vector<std::pair<QString, DbValue>> fields;
  const std::size_t count = std::min(row.size(), columns.size());
  fields.reserve(count);
  for (std::size_t i = 0; i < count; ++i) fields.emplace_back(columns[i].name, row[i]);
  return Patient(std::move(fields));
}

}  // namespace kiosk
