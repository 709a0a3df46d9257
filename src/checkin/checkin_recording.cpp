// Recording a check-in: the counts, the store's next check-in number, the numbered record in the
// check-in database, the success box and the receipt. Each database operation opens its own
// connection and closes it on every path; the counter works on a second connection of its own
// and commits before the record is inserted.
#include "checkin/checkin_processor.h"
#include "checkin/failure_trace.h"
#include "checkin/sql_statements.h"
#include "receipt/code128_barcode.h"
#include "odbc/odbc.h"
#include "odbc/whole_number.h"
#include "receipt/receipt_sending.h"
#include "shell/log.h"
#include "shell/placeholder_text.h"

#include <QDateTime>
#include <QStringList>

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

void CheckInProcessor::process_checkin(const Patient& patient, const QString& store_id, const QString& printer_ip,
                                       const QVariant& printer_port) {
  // What the operation was doing when an unexpected failure arose, for the trace line.
  QString step = QStringLiteral("deciding whether the customer is new");
  try {
    const bool new_customer = patient.is_new_customer();
    const DbValue patient_no = patient.value_or(QStringLiteral("PATIENTNO"), QString());

    const QString last_four_phone = last_four_phone_characters(patient);
    ClaimsInfo claims_info;
    std::optional<std::int64_t> presmsg_info;
    // The counts are one step; `step` is read only after it has ended.
    run_step([&] {
      step = QStringLiteral("counting the claims (get_claims_info)");
      if (!new_customer) claims_info = get_claims_info(patient_no, store_id);
      step = QStringLiteral("counting the new prescriptions (get_presmsg_info)");
      presmsg_info = get_presmsg_info(new_customer ? DbValue(new_customer_number()) : patient_no,
                                      patient.value_or(QStringLiteral("DOB"), DbMissing{}),
                                      patient.value_or(QStringLiteral("LNAME"), DbMissing{}), last_four_phone, store_id);
    });

    step = QStringLiteral("writing the check-in record (insert_checkin_record)");
    CheckinRecordResult record;
    run_step([&] { record = insert_checkin_record(patient, store_id, new_customer ? kNewCustomerReason : kReason); });
    if (!record.success) {
      step = QStringLiteral("showing the check-in error");
      show_error_message(translate(QStringLiteral("Error during check-in")));
      return;
    }

    // The receipt is made and sent before the success box goes up, so that it prints while the
    // customer reads the box. What may follow the box (the printer's error, an unexpected
    // failure in making the receipt) still comes after it.
    const QString printing_step = QStringLiteral("printing the receipt (print_receipt) to ") + printer_ip +
                                  QLatin1Char(':') + printer_port.toString();
    std::optional<PendingReceipt> receipt;
    std::exception_ptr receipt_failure;
    QString receipt_step;
    try {
      std::optional<QImage> barcode;
      if (!new_customer) {
        receipt_step = QStringLiteral("rendering the barcode (generate_code128_barcode)");
        barcode = generate_code128_barcode(receipt_barcode_data(plain_text(patient_no)));
      }
      receipt_step = QStringLiteral("composing the receipt text (receiptmsg)");
      const QString receipt_text = receiptmsg(patient, record.checkin_number, claims_info, presmsg_info);
      receipt_step = printing_step;
      receipt = start_receipt(record.checkin_number, receipt_text, barcode, printer_ip, printer_port);
    } catch (...) {
      receipt_failure = std::current_exception();
    }

    // Only now that the record is committed may the customer be told they are checked in.
    step = QStringLiteral("showing the success message");
    const QStringList names = {plain_text(patient.value_or(QStringLiteral("FNAME"), DbMissing{})),
                               plain_text(patient.value_or(QStringLiteral("LNAME"), DbMissing{}))};
    QString success = fill_placeholders(translate(new_customer ? QStringLiteral("New customer checked in: {0} {1}")
                                                                : QStringLiteral("Customer checked in: {0} {1}")),
                                        names);
    // The number the pharmacy calls the customer by, also when no receipt reaches them.
    if (record.checkin_number) {
      success += QLatin1Char('\n') + fill_placeholders(translate(QStringLiteral("Your check-in number is {0}.")),
                                                       {QString::number(*record.checkin_number)});
    }
    show_success_message(success);

    if (receipt_failure) {
      step = receipt_step;
      std::rethrow_exception(receipt_failure);
    }
    step = printing_step;
    finish_receipt(std::move(*receipt));
  } catch (...) {
    // Nothing is undone: a record already written stays written.
    QString what = QStringLiteral("unknown failure");
    try {
      throw;
    } catch (const std::exception& failure) {
      what = QString::fromUtf8(failure.what());
    } catch (...) {
    }
    log::error(QStringLiteral("Unexpected error in process_checkin: ") + what);
    log::error(failure_trace(QStringLiteral("process_checkin"), step));
    show_error_message(translate(QStringLiteral("An unexpected error occurred. Please try again.")));
  }
}

CheckinRecordResult CheckInProcessor::insert_checkin_record(const Patient& patient, const QString& store_id,
                                                            const QString& reason) {
  std::unique_ptr<OdbcConnection> connection = get_db_connection(create_checkin_connection_string());
  if (!connection) return {};  // the counter is left untouched

  try {
    std::unique_ptr<OdbcStatement> cursor = connection->statement();

    // Taken on a second connection that commits on its own; from here on the number is spent,
    // even when the insert below fails.
    const std::optional<std::int64_t> checkin_number = get_next_checkin_count(store_id);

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

std::optional<std::int64_t> CheckInProcessor::get_next_checkin_count(const QString& store_id) {
  std::unique_ptr<OdbcConnection> connection = get_db_connection(create_checkin_connection_string());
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
