#include "checkin/patient_lookups.h"

#include "checkin/checkin_processor.h"
#include "checkin/sql_statements.h"
#include "odbc/odbc.h"
#include "shell/log.h"
#include "shell/log_mask.h"

#include <algorithm>

namespace kiosk {
namespace {

// SQLSTATE class 22, a data exception: the server refused to convert a value the customer gave
// (letters compared with a numeric patient number, a month 13). It did look, and no row can hold
// such a value, so this is the one driver error that means "not found".
bool is_refused_value(const OdbcDiagnostic& diagnostic) { return diagnostic.sqlstate().startsWith(u"22"); }

// How many rows a look-up reads: the first only where the proofs name one patient (a patient
// number), or enough to tell one match from several.
enum class Rows { first, candidates };

// One lookup: its own connection and cursor, the rows `rows` says. Both are released on every
// path by their owners, the cursor first. Only the configuration error leaves this function.
PatientLookup look_up(const CheckInProcessor& processor, const QString& store_id, const QString& sql,
                      const std::vector<DbValue>& parameters, const QString& not_found_line, Rows rows = Rows::first) {
  const QString connection_string = processor.create_store_connection_string(store_id);
  DbConnection connection = processor.get_db_connection(connection_string);
  if (!connection) return PatientLookup::unavailable();
  try {
    std::unique_ptr<OdbcStatement> cursor = connection->statement();
    cursor->execute(sql, parameters);
    const std::size_t most = rows == Rows::first ? 1 : PatientLookup::kMostCandidates;
    std::vector<Patient> patients;
    while (patients.size() < most) {
      std::optional<std::vector<DbValue>> row = cursor->fetch();
      if (!row) break;
      patients.push_back(create_patient_object(*row, cursor->columns()));
    }
    if (patients.empty()) {
      log::info(not_found_line);
      return PatientLookup::not_found();
    }
    if (patients.size() == 1) return PatientLookup::found(std::move(patients.front()));
    return PatientLookup::several(std::move(patients));
  } catch (const OdbcError& e) {
    log::error(QLatin1String("Database error during patient verification: ") + e.diagnostic().text());
    return is_refused_value(e.diagnostic()) ? PatientLookup::not_found() : PatientLookup::unavailable();
  }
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

PatientLookup verify_patient_by_number(const CheckInProcessor& processor, const QString& store_id,
                                       const QString& patient_no) {
  return look_up(processor, store_id, sql::kPatientByNumber, {patient_no},
                 QLatin1String("Customer not found: ") + patient_no);
}

PatientLookup verify_patient_by_number_and_year(const CheckInProcessor& processor, const QString& patient_no,
                                                const QString& birth_year, const QString& store_id) {
  return look_up(processor, store_id, sql::kPatientByNumberAndYear, {patient_no, birth_year},
                 QLatin1String("Customer not found: ") + patient_no + QLatin1String(", ") +
                     log::masked_digits(birth_year));
}

PatientLookup verify_patient_by_dob_and_phone(const CheckInProcessor& processor, const QString& dob,
                                              const QString& last_four_digits, const QString& store_id) {
  return look_up(processor, store_id, sql::kPatientByDobAndPhone, {dob, last_four_digits, last_four_digits},
                 QLatin1String("Customer not found: DOB ") + log::masked_digits(dob) +
                     QLatin1String(", Last 4 digits ") + log::masked_digits(last_four_digits),
                 Rows::candidates);
}

PatientLookup verify_patient_by_dob_and_address(const CheckInProcessor& processor, const QString& dob,
                                                const QString& address_number, const QString& store_id) {
  return look_up(processor, store_id, sql::kPatientByDobAndAddress, {dob, address_pattern(address_number)},
                 QLatin1String("Customer not found: DOB ") + log::masked_digits(dob) +
                     QLatin1String(", Address number ") + log::masked_digits(address_number),
                 Rows::candidates);
}

Patient create_patient_object(const std::vector<DbValue>& row, const std::vector<OdbcColumn>& columns) {
  std::vector<std::pair<QString, DbValue>> fields;
  const std::size_t count = std::min(row.size(), columns.size());
  fields.reserve(count);
  for (std::size_t i = 0; i < count; ++i) fields.emplace_back(columns[i].name, row[i]);
  return Patient(std::move(fields));
}

}  // namespace kiosk
