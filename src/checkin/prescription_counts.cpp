#include "checkin/prescription_counts.h"

#include "checkin/checkin_processor.h"
#include "checkin/patient.h"
#include "checkin/patient_format.h"
#include "checkin/failure_trace.h"
#include "checkin/sql_statements.h"
#include "odbc/odbc.h"
#include "odbc/whole_number.h"
#include "shell/log.h"

#include <QStringList>

#include <vector>

namespace kiosk {
namespace {

// The four counts as the four columns of one row: each count's statement, unchanged, as a scalar
// subquery, so the server answers all four in one round trip. Four parameters, the patient
// number each time.
QString claims_counts_in_one_row() {
  QStringList columns;
  for (const QLatin1String& count : sql::kClaimsCounts) columns << QLatin1Char('(') + count + QLatin1Char(')');
  return QStringLiteral("SELECT\n") + columns.join(QStringLiteral(",\n"));
}

// A step of the new-prescription count that failed with anything but a driver error.
struct FailedStep {
  UnexpectedFailure failure;
};

// Runs one step of get_presmsg_info. A driver error passes as it is; any other standard failure
// comes out as FailedStep, named by its step for the trace line.
template <typename Step>
auto presmsg_step(const char* name, const Step& step) -> decltype(step()) {
  try {
    return step();
  } catch (const OdbcError&) {
    throw;
  } catch (const std::exception&) {
    throw FailedStep{unexpected_failure(std::current_exception(), QStringLiteral("get_presmsg_info"),
                                        QString::fromLatin1(name))};
  }
}

}  // namespace

ClaimsInfo get_claims_info(const CheckInProcessor& processor, const DbValue& patient_no, const QString& store_id) {
  // A store id without a configuration entry is raised to process_checkin from here.
  const QString connection_string = processor.create_store_connection_string(store_id);
  ClaimsInfo claims_info;
  DbConnection connection = processor.get_db_connection(connection_string);
  if (!connection) return claims_info;

  try {
    std::unique_ptr<OdbcStatement> cursor = connection->statement();
    static const QString claims_counts = claims_counts_in_one_row();
    cursor->execute(claims_counts, std::vector<DbValue>(sql::kClaimsCounts.size(), patient_no));
    if (std::optional<std::vector<DbValue>> row = cursor->fetch(); row && row->size() == claims_info.counts.size()) {
      for (std::size_t i = 0; i < claims_info.counts.size(); ++i) {
        claims_info.counts[i] = whole_number_of((*row)[i], QString::fromLatin1(ClaimsInfo::kKeys[i]));
      }
    }
  } catch (const OdbcError& error) {
    // One statement: when it fails, no count was read and all four stay 0.
    log::error(QStringLiteral("Database error during CLAIMS info retrieval: ") + error.diagnostic().text());
  }
  return claims_info;
}

std::optional<std::int64_t> get_presmsg_info(const CheckInProcessor& processor, const DbValue& patient_no,
                                             const DbValue& dob, const DbValue& last_name,
                                             const QString& last_four_phone, const QString& store_id) {
  // Outside the catch-all below on purpose: a store id without a configuration entry is the one
  // configuration error that must reach process_checkin.
  const QString connection_string = processor.create_store_connection_string(store_id);
  try {
    DbConnection connection = presmsg_step(
        "opening the store database connection", [&] { return processor.get_db_connection(connection_string); });
    if (!connection) return std::nullopt;
    std::unique_ptr<OdbcStatement> cursor = presmsg_step("opening the cursor", [&] { return connection->statement(); });
    const QString dob_text = presmsg_step("rendering the date of birth", [&] { return convert_dob_format(dob); });
    if (is_new_customer_number(patient_no)) {
      presmsg_step("counting new prescriptions by phone",
                   [&] { cursor->execute(sql::kNewPrescriptionsByPhone, {dob_text, last_four_phone}); });
    } else {
      presmsg_step("counting new prescriptions by last name",
                   [&] { cursor->execute(sql::kNewPrescriptionsByLastName, {dob_text, last_name}); });
    }
    return presmsg_step("reading the new-prescription count", [&]() -> std::optional<std::int64_t> {
      const std::optional<std::vector<DbValue>> row = cursor->fetch();
      if (!row || row->empty()) return std::nullopt;
      return whole_number_of(row->front(), QStringLiteral("The new-prescription count"));
    });
  } catch (const OdbcError& error) {
    log::error(QStringLiteral("Database error during PRESMSG info retrieval: ") + error.diagnostic().text());
  } catch (const FailedStep& failed) {
    log_unexpected_failure(failed.failure);
  }
  return std::nullopt;
}

}  // namespace kiosk
