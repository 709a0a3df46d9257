#include "checkin/checkin_recording.h"

#include "checkin/checkin_processor.h"
#include "checkin/patient.h"
#include "checkin/sql_statements.h"
#include "odbc/odbc.h"
#include "odbc/whole_number.h"
#include "shell/log.h"

#include <QDateTime>

#include <exception>
#include <limits>
#include <stdexcept>

namespace kiosk {
namespace {

const QString kNewCustomerReason = QStringLiteral("new customer kiosk checkin");
const QString kReason = QStringLiteral("kiosk checkin");

// The last four characters of PHONE when it holds text (all of a shorter one), else empty.
QString last_four_phone_characters(const Patient& patient) {
  const std::optional<DbValue> phone = patient.value_of_field(QStringLiteral("PHONE"));
  if (!phone) return QString();
  const auto* text = std::get_if<QString>(&*phone);
  return text ? text->right(4) : QString();
}

DbDateTime local_now() {
  const QDateTime now = QDateTime::currentDateTime();
  const QDate date = now.date();
  const QTime time = now.time();
  return DbDateTime{date.year(),   date.month(),  date.day(), time.hour(), time.minute(),
                    time.second(), static_cast<std::uint32_t>(time.msec()) * 1'000'000U};
}

}  // namespace

CheckinOutcome process_checkin(const CheckInProcessor& processor, const Patient& patient, const QString& store_id) {
  CheckinOutcome outcome;
  // Runs one step; a failure it does not handle itself ends the check-in, named by that step.
  const auto step = [&outcome](const char* name, const auto& run) {
    try {
      run();
      return true;
    } catch (...) {
      outcome.failure =
          unexpected_failure(std::current_exception(), QStringLiteral("process_checkin"), QString::fromLatin1(name));
      return false;
    }
  };
  outcome.new_customer = patient.is_new_customer();
  const DbValue patient_no = patient.value_or(QStringLiteral("PATIENTNO"), QString());
  auto started = std::chrono::steady_clock::now();
  const bool counted =
      step("counting the claims (get_claims_info)",
           [&] {
             if (!outcome.new_customer) outcome.claims_info = get_claims_info(processor, patient_no, store_id);
           }) &&
      step("counting the new prescriptions (get_presmsg_info)", [&] {
        outcome.presmsg_info =
            get_presmsg_info(processor, outcome.new_customer ? DbValue(new_customer_number()) : patient_no,
                             patient.value_or(QStringLiteral("DOB"), DbMissing{}),
                             patient.value_or(QStringLiteral("LNAME"), DbMissing{}),
                             last_four_phone_characters(patient), store_id);
      });
  outcome.counts_took = std::chrono::steady_clock::now() - started;
  if (!counted) return outcome;
  started = std::chrono::steady_clock::now();
  step("writing the check-in record (insert_checkin_record)", [&] {
    outcome.record = insert_checkin_record(processor, patient, store_id,
                                           outcome.new_customer ? kNewCustomerReason : kReason);
  });
  outcome.record_took = std::chrono::steady_clock::now() - started;
  return outcome;
}

CheckinRecordResult insert_checkin_record(const CheckInProcessor& processor, const Patient& patient,
                                          const QString& store_id, const QString& reason) {
  std::unique_ptr<OdbcConnection> connection =
      processor.get_db_connection(processor.create_checkin_connection_string());
  if (!connection) return {};  // the counter is left untouched

  try {
    std::unique_ptr<OdbcStatement> cursor = connection->statement();

    // Taken on a second connection that commits on its own; from here on the number is spent,
    // even when the insert below fails.
    const std::optional<std::int64_t> checkin_number = get_next_checkin_count(processor, store_id);

    const bool new_customer = patient.is_new_customer();
    const std::optional<DbValue> phone = patient.value_of_field(QStringLiteral("PHONE"));
    const std::vector<DbValue> values = {
        patient.value_or(QStringLiteral("DOB"), DbMissing{}),
        patient.value_or(QStringLiteral("FNAME"), DbMissing{}),
        patient.value_or(QStringLiteral("LNAME"), DbMissing{}),
        new_customer ? DbValue(std::int64_t{0}) : patient.value_or(QStringLiteral("PATIENTNO"), std::int64_t{0}),
        phone ? *phone : DbValue(QString()),
        checkin_number ? DbValue(*checkin_number) : DbValue(DbMissing{}),
        local_now(),
        QStringLiteral("kiosk"),
        store_id,
        QStringLiteral("in"),
        reason,
    };
    connection->begin_transaction();  // a failed insert or commit is rolled back on release
    cursor->execute(sql::kInsertCheckinRecord, values);
    connection->commit();

    log::info(QStringLiteral("Check-in record inserted: ") +
              plain_text(patient.value_or(QStringLiteral("PATIENTNO"), std::int64_t{0})) + QStringLiteral(", ") +
              plain_text(patient.value_or(QStringLiteral("FNAME"), DbMissing{})) + QStringLiteral(", ") +
              plain_text(patient.value_or(QStringLiteral("LNAME"), DbMissing{})) + QStringLiteral(", ") + reason);
    return {.success = true, .checkin_number = checkin_number};
  } catch (const OdbcError& error) {
    log::error(QStringLiteral("Database error during check-in insertion: ") + error.diagnostic().text());
    return {};
  }
}

std::optional<std::int64_t> get_next_checkin_count(const CheckInProcessor& processor, const QString& store_id) {
  std::unique_ptr<OdbcConnection> connection =
      processor.get_db_connection(processor.create_checkin_connection_string());
  if (!connection) return std::nullopt;

  try {
    // The locked read holds the counter until the commit; any way out before it rolls back.
    connection->begin_transaction();
    std::unique_ptr<OdbcStatement> cursor = connection->statement();
    cursor->execute(sql::kReadCounter, {store_id});
    const std::optional<std::vector<DbValue>> row = cursor->fetch();
    cursor->close_cursor();

    // A counter row that does not hold a whole number throws out of here (closing the connection
    // discards the locked read) and ends the check-in as an unexpected failure: guessing a number
    // could repeat one.
    const bool has_row = row && !row->empty();
    const std::int64_t current = has_row ? whole_number_of(row->front(), QStringLiteral("checkin_count")) : 1;
    if (current == std::numeric_limits<std::int64_t>::max()) {
      throw std::overflow_error("checkin_count cannot be advanced past " + std::to_string(current));
    }
    const std::int64_t next = current + 1;

    if (has_row) {
      cursor->execute(sql::kUpdateCounter, {next, store_id});
    } else {
      cursor->execute(sql::kInsertCounter, {store_id, next});
    }
    connection->commit();
    return next;
  } catch (const OdbcError& error) {
    log::error(QStringLiteral("Database error during count update: ") + error.diagnostic().text());
    return std::nullopt;
  }
}

}  // namespace kiosk
