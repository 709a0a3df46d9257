#include "checkin/checkin_recording.h"

#include "checkin/checkin_processor.h"
#include "checkin/patient.h"
#include "checkin/sql_statements.h"
#include "odbc/odbc.h"
#include "odbc/whole_number.h"
#include "shell/log.h"
#include "shell/log_mask.h"

#include <QDateTime>

#include <chrono>
#include <exception>
#include <future>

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

// A name in the log: its initials. A name with no value reads None, not the initial N of it.
QString logged_name(const DbValue& name) {
  return is_missing(name) ? plain_text(name) : log::masked_name(plain_text(name));
}

DbDateTime local_now() {
  const QDateTime now = QDateTime::currentDateTime();
  const QDate date = now.date();
  const QTime time = now.time();
  return DbDateTime{date.year(),   date.month(),  date.day(), time.hour(), time.minute(),
                    time.second(), static_cast<std::uint32_t>(time.msec()) * 1'000'000U};
}

const char* const kClaimsStep = "counting the claims (get_claims_info)";
const char* const kPresmsgStep = "counting the new prescriptions (get_presmsg_info)";
const char* const kRecordStep = "writing the check-in record (insert_checkin_record)";

// Runs one step of the check-in: what it throws, and does not handle itself, is the check-in's
// failure, named by the step.
template <typename Run>
std::optional<UnexpectedFailure> failure_of(const char* step, const Run& run) {
  try {
    run();
    return std::nullopt;
  } catch (...) {
    return unexpected_failure(std::current_exception(), QStringLiteral("process_checkin"), QString::fromLatin1(step));
  }
}

}  // namespace

CheckinOutcome process_checkin(const CheckInProcessor& processor, const Patient& patient, const QString& store_id) {
  CheckinOutcome outcome;
  outcome.new_customer = patient.is_new_customer();
  const bool new_customer = outcome.new_customer;
  const DbValue patient_no = patient.value_or(QStringLiteral("PATIENTNO"), QString());
  // The store's configuration entry is looked at first: without one, nothing is asked of any
  // database and nothing is written.
  outcome.failure = failure_of(new_customer ? kPresmsgStep : kClaimsStep,
                               [&] { processor.create_store_connection_string(store_id); });
  if (outcome.failure) return outcome;

  // The counts and the numbered record do not depend on one another: the claims and the new
  // prescriptions are read on a thread of their own (one store connection, one statement after
  // the other) while the record is written here, so that the customer waits for two round trips
  // instead of three. The future waits for the reads on every way out.
  struct Counts {
    ClaimsInfo claims_info;
    std::optional<std::int64_t> presmsg_info;
    std::optional<UnexpectedFailure> failure;
    std::chrono::steady_clock::duration took{};
  };
  std::future<Counts> counts = std::async(std::launch::async, [processor, patient, patient_no, store_id, new_customer] {
    const auto started = std::chrono::steady_clock::now();
    Counts read;
    read.failure = failure_of(kClaimsStep, [&] {
      if (!new_customer) read.claims_info = get_claims_info(processor, patient_no, store_id);
    });
    if (read.failure) {
      read.took = std::chrono::steady_clock::now() - started;
      return read;
    }
    read.failure = failure_of(kPresmsgStep, [&] {
      read.presmsg_info = get_presmsg_info(processor, new_customer ? DbValue(new_customer_number()) : patient_no,
                                           patient.value_or(QStringLiteral("DOB"), DbMissing{}),
                                           patient.value_or(QStringLiteral("LNAME"), DbMissing{}),
                                           last_four_phone_characters(patient), store_id);
    });
    read.took = std::chrono::steady_clock::now() - started;
    return read;
  });
  CheckinRecordResult record;
  const auto record_started = std::chrono::steady_clock::now();
  const std::optional<UnexpectedFailure> record_failure = failure_of(kRecordStep, [&] {
    record = insert_checkin_record(processor, patient, store_id, new_customer ? kNewCustomerReason : kReason);
  });
  const auto record_took = std::chrono::steady_clock::now() - record_started;

  // A failure is told in the order of the steps: the counts, then the record.
  Counts read = counts.get();
  outcome.claims_info = read.claims_info;
  outcome.presmsg_info = read.presmsg_info;
  outcome.counts_took = read.took;
  outcome.failure = read.failure ? read.failure : record_failure;
  if (read.failure) return outcome;
  outcome.record_took = record_took;
  if (!outcome.failure) outcome.record = record;
  return outcome;
}

CheckinRecordResult insert_checkin_record(const CheckInProcessor& processor, const Patient& patient,
                                          const QString& store_id, const QString& reason) {
  DbConnection connection = processor.get_db_connection(processor.create_checkin_connection_string());
  if (!connection) return {};  // the counter is left untouched

  try {
    std::unique_ptr<OdbcStatement> cursor = connection->statement();
    const bool new_customer = patient.is_new_customer();
    const std::optional<DbValue> phone = patient.value_of_field(QStringLiteral("PHONE"));
    const std::vector<DbValue> values = {
        store_id,
        store_id,
        patient.value_or(QStringLiteral("DOB"), DbMissing{}),
        patient.value_or(QStringLiteral("FNAME"), DbMissing{}),
        patient.value_or(QStringLiteral("LNAME"), DbMissing{}),
        new_customer ? DbValue(std::int64_t{0}) : patient.value_or(QStringLiteral("PATIENTNO"), std::int64_t{0}),
        phone ? *phone : DbValue(QString()),
        local_now(),
        QStringLiteral("kiosk"),
        store_id,
        QStringLiteral("in"),
        reason,
    };
    // One round trip: the counter and the record in one transaction that the batch commits, so
    // that a record that cannot be written leaves the counter where it was.
    cursor->execute(sql::kInsertNumberedCheckinRecord, values);
    const std::optional<std::vector<DbValue>> row = cursor->fetch();
    if (!row || row->empty()) {
      log::error("Database error during check-in insertion: the server gave no check-in number");
      return {};
    }
    const std::int64_t checkin_number = whole_number_of(row->front(), QStringLiteral("checkin_count"));

    // The patient number and the store trace the visit; of the name, the log keeps the initials.
    log::info(QStringLiteral("Check-in record inserted: ") +
              plain_text(patient.value_or(QStringLiteral("PATIENTNO"), std::int64_t{0})) + QStringLiteral(", ") +
              logged_name(patient.value_or(QStringLiteral("FNAME"), DbMissing{})) + QStringLiteral(", ") +
              logged_name(patient.value_or(QStringLiteral("LNAME"), DbMissing{})) + QStringLiteral(", ") + reason);
    return {.success = true, .checkin_number = checkin_number};
  } catch (const OdbcError& error) {
    log::error(QStringLiteral("Database error during check-in insertion: ") + error.diagnostic().text());
    return {};
  }
}

}  // namespace kiosk
