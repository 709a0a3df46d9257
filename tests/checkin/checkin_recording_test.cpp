// Recording a check-in end to end: process_checkin and its operations against the SQL Server
// stand-in (both databases), a capturing printer on 127.0.0.1 and the on-screen receipt, with
// message boxes that only record what the customer would have seen.
#include "checkin/checkin_processor.h"
#include "checkin/sql_statements.h"
#include "receipt/code128_barcode.h"
#include "receipt/receipt_fonts.h"
#include "receipt/receipt_stream.h"

#include "support/capturing_printer.h"
#include "support/log_capture.h"
#include "support/printed_receipt.h"
#include "support/receipt_font.h"
#include "support/standin_server.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kiosk {
namespace {

using testing::CapturingPrinter;
using testing::LogCapture;
using testing::StandinDatabase;
using testing::StandinServer;

// The statements exactly as the databases must receive them.
using sql::kBillingCount;
using sql::kDispensingCount;
using sql::kFiledRxCount;
using sql::kInsertCheckinRecord;
using sql::kInsertCounter;
using sql::kNewPrescriptionsByLastName;
using sql::kNewPrescriptionsByPhone;
using sql::kReadCounter;
using sql::kReadyForPickupCount;
using sql::kUpdateCounter;
// The four counts, each unchanged, as the columns of one statement (the stand-in knows this text
// on its own and refuses any other).
const QString kClaimsCountsInOneRow = QStringLiteral("SELECT\n(") + kReadyForPickupCount + QStringLiteral("),\n(") +
                                      kBillingCount + QStringLiteral("),\n(") + kDispensingCount +
                                      QStringLiteral("),\n(") + kFiledRxCount + QStringLiteral(")");

const QString kStore = QStringLiteral("5");
const QString kUnexpected = QStringLiteral("error: T(An unexpected error occurred. Please try again.)");
const QString kCheckinError = QStringLiteral("error: T(Error during check-in)");
const QString kWelcome = QStringLiteral("success: T(Customer checked in: Ana Diaz)");
// The success box with the check-in number it names.
QString welcome_with(int number) { return kWelcome + QStringLiteral("\nT(Your check-in number is %1.)").arg(number); }

QString claims_line(int ready, int billing, int dispensing, int filed) {
  return QStringLiteral("{'Ready for Pickup': %1, 'Billing': %2, 'Dispensing': %3, 'Filed Rx': %4}")
      .arg(ready)
      .arg(billing)
      .arg(dispensing)
      .arg(filed);
}

// The seven receipt lines of Ana Diaz under the recording translation T(...).
QString receipt_of(const QString& patient_no, const QString& claims, const QString& new_rx) {
  return QStringLiteral("T(Customer checked in):\nAna Diaz (%1)\nT(dobMonth): 03/07/1985\nRX Information:\n%2\n"
                        "No. of New RX: %3\nReason: kiosk checkin")
      .arg(patient_no, claims, new_rx);
}

QString sql_time(int days_ago, int hours_ago = 0) {
  return QDateTime::currentDateTime()
      .addDays(-days_ago)
      .addSecs(-3600 * hours_ago)
      .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A parameter of an "execute" event as kind:value ("integer:0", "text:Ana", "null:").
QString parameter_text(const QJsonValue& parameter) {
  const QJsonObject object = parameter.toObject();
  const QJsonValue value = object.value(QStringLiteral("value"));
  QString shown;
  if (value.isString()) shown = value.toString();
  if (value.isDouble()) shown = QString::number(value.toInteger());
  return object.value(QStringLiteral("kind")).toString() + QLatin1Char(':') + shown;
}

// A stored value for comparisons: NULL, or its text.
QString stored_text(const QVariant& value) { return value.isValid() ? value.toString() : QStringLiteral("NULL"); }

QStringList parameters_of(const QJsonObject& execute) {
  QStringList parameters;
  for (const QJsonValue& parameter : execute.value(QStringLiteral("params")).toArray()) {
    parameters << parameter_text(parameter);
  }
  return parameters;
}

// One kiosk's world for one case: its own store and check-in databases on the shared stand-in,
// the configuration naming them, a processor whose message boxes only record, and what the
// customer saw. At the moment of the success box it also notes how many records exist (a real
// success, not a premature one) and, with a printer, how many receipts have fully arrived while
// the box stays up (it waits up to ten seconds for the first: the receipt prints meanwhile).
struct Scene {
  Scene(StandinServer& stand_in, const QString& tag, const CapturingPrinter* printer_seen = nullptr)
      : server(stand_in), printer(printer_seen) {
    store = server.add_store_database(QStringLiteral("store-") + tag);
    checkin = server.add_checkin_database(QStringLiteral("checkin-") + tag);
    config["checkin"] = server.config_section(checkin);
    config["stores"][kStore.toStdString()] = server.config_section(store);
    config["stores"][kStore.toStdString()]["store"] = "Test Pharmacy";
    config["store_id"] = kStore.toStdString();
    processor = std::make_unique<CheckInProcessor>(
        config, [](const QString& key) { return QStringLiteral("T(") + key + QLatin1Char(')'); },
        [this](const QString& message) { shown << QStringLiteral("error: ") + message; },
        [this](const QString& message) {
          shown << QStringLiteral("success: ") + message;
          records_at_success << record_count();
          if (printer) printer->wait_for_connections(1);
          receipts_at_success << (printer ? static_cast<int>(printer->connections().size()) : 0);
        },
        [this](const QString& content, const std::optional<QImage>&) { on_screen << content; }, kStore,
        testing::receipt_font_path());
  }

  void seed_patient(const QString& phone_sql = QStringLiteral("'5551234567'")) {
    server.exec(store, QStringLiteral("INSERT INTO PATIENT (PATIENTNO, FNAME, LNAME, DOB, PHONE, ADDRSTR) VALUES "
                                      "(12345, 'Ana', 'Diaz', '1985-03-07 00:00:00', %1, '12 Main St')")
                           .arg(phone_sql));
  }

  // Claims of patient 12345 that count exactly `ready`, `billing`, `dispensing` and `filed`.
  void seed_claims(int ready, int billing, int dispensing, int filed) {
    const auto claim = [&](const char* status, const char* verification, const QString& dateo) {
      ++claims_seeded;
      server.exec(store, QStringLiteral("INSERT INTO CLAIMS (CLAIMNO, PATIENTNO, RXNO, NREFILL, STATUS, DATEO, DATEF) "
                                        "VALUES (%1, 12345, %2, 0, '%3', '%4', '2024-06-01 10:00:00')")
                             .arg(claims_seeded)
                             .arg(1000 + claims_seeded)
                             .arg(QLatin1String(status), dateo));
      if (verification) {
        server.exec(store, QStringLiteral("INSERT INTO PharmVerifLog (LogId, RxNo, RefillNo, VerifStatus) VALUES "
                                          "(%1, %2, 0, '%3')")
                               .arg(claims_seeded)
                               .arg(1000 + claims_seeded)
                               .arg(QLatin1String(verification)));
      }
    };
    for (int i = 0; i < ready; ++i) claim("B", "V", sql_time(3));
    for (int i = 0; i < billing; ++i) claim("U", nullptr, sql_time(3));
    for (int i = 0; i < dispensing; ++i) claim("B", "R", sql_time(3));
    for (int i = 0; i < filed; ++i) claim("F", nullptr, sql_time(3));
  }

  void seed_presmsg(int id, const QString& last_name, const QString& dob, const QString& phone, int hours_ago,
                    bool processed = false) {
    server.exec(store, QStringLiteral("INSERT INTO PRESMSG (MSGID, PATFNAME, PATLNAME, PatDateOfBirth, PatPhone, "
                                      "RECVDTTM, PROCESSED) VALUES (%1, 'X', '%2', '%3', '%4', '%5', %6)")
                           .arg(id)
                           .arg(last_name, dob, phone, sql_time(0, hours_ago),
                                processed ? QStringLiteral("'%1'").arg(sql_time(0)) : QStringLiteral("NULL")));
  }

  void seed_counter(const QString& store_id, const QString& value_sql) {
    server.exec(checkin, QStringLiteral("INSERT INTO pt_checkin_meta (_id, store_id, checkin_count) VALUES "
                                        "(lower(hex(randomblob(16))), '%1', %2)")
                             .arg(store_id, value_sql));
  }

  // Patient 12345 as the barcode lookup reads it, so the record carries the row's own kinds.
  Patient existing_patient() {
    const PatientLookup lookup = processor->verify_patient_by_number(kStore, QStringLiteral("12345"));
    if (!lookup.is_found()) throw std::runtime_error("patient 12345 was not found");
    server.clear_events();
    return lookup.patient();
  }

  int record_count() const {
    return server.query_value(checkin, QStringLiteral("SELECT COUNT(*) FROM patient_checkins")).toInt();
  }
  // The eleven written columns of every record, in insertion order.
  std::vector<std::vector<QVariant>> records() const {
    return server.query(checkin, QStringLiteral("SELECT PMSS_DOB, PMSS_FNAME, PMSS_LNAME, PMSS_PATIENTNO, "
                                                "PMSS_PHONE, checkin_count, checkin_time, source, store_id, status, "
                                                "reason FROM patient_checkins ORDER BY id"));
  }
  QVariant counter(const QString& store_id = kStore) const {
    return server.query_value(
        checkin, QStringLiteral("SELECT checkin_count FROM pt_checkin_meta WHERE store_id = '%1'").arg(store_id));
  }

  StandinServer& server;
  const CapturingPrinter* printer;
  StandinDatabase store;
  StandinDatabase checkin;
  CheckInProcessor::Config config;
  QStringList shown;
  QStringList on_screen;  // the on-screen receipts, in order
  QList<int> records_at_success;
  QList<int> receipts_at_success;
  std::unique_ptr<CheckInProcessor> processor;
  int claims_seeded = 0;
};

class CheckinRecording : public ::testing::Test {
 protected:
  // The statements the stand-in ran, in order, with their parameters.
  std::vector<QJsonObject> executes() const { return server_.events(QStringLiteral("execute")); }

  // The connection traffic in order, each connection named by its order of appearance:
  // "c1 connect store-a", "c1 execute Billing", "c1 commit", "c1 disconnect".
  QStringList traffic() const {
    static const QMap<QString, QString> labels = {
        {kClaimsCountsInOneRow, "Counts"},
        {kNewPrescriptionsByLastName, "P1"},  {kNewPrescriptionsByPhone, "P2"},
        {kReadCounter, "counter-read"},       {kUpdateCounter, "counter-update"},
        {kInsertCounter, "counter-insert"},   {kInsertCheckinRecord, "record-insert"},
    };
    QMap<int, int> names;
    QStringList lines;
    for (const QJsonObject& event : server_.events()) {
      const QString kind = event.value(QStringLiteral("event")).toString();
      const int id = event.value(QStringLiteral("connection")).toInt(-1);
      if (!names.contains(id)) names.insert(id, static_cast<int>(names.size()) + 1);
      QString line = QStringLiteral("c%1 ").arg(names.value(id)) + kind;
      if (kind == QLatin1String("connect") || kind == QLatin1String("connect_failed")) {
        line += QLatin1Char(' ') + event.value(QStringLiteral("server")).toString();
      }
      if (kind == QLatin1String("execute")) {
        line += QLatin1Char(' ') + labels.value(event.value(QStringLiteral("text")).toString(), QStringLiteral("?"));
      }
      lines << line;
    }
    return lines;
  }

  // The highest number of connections this process held open at once.
  int most_open_connections() const {
    int most = 0;
    for (const QJsonObject& event : server_.events()) {
      most = std::max(most, event.value(QStringLiteral("open_connections")).toInt());
    }
    return most;
  }

  StandinServer server_;  // first: it points ODBC at the stand-in before anything connects
  CapturingPrinter printer_;
  LogCapture log_;
};

TEST_F(CheckinRecording, ExistingPatientIsCountedRecordedAndPrintedWithBarcode) {
  Scene scene(server_, QStringLiteral("existing"), &printer_);
  scene.seed_patient();
  scene.seed_claims(3, 0, 1, 0);
  server_.add_fault(scene.store, QStringLiteral("FROM PRESMSG"), QStringLiteral("42S02"),
                    QStringLiteral("Invalid object name 'PRESMSG'."));
  const Patient patient = scene.existing_patient();

  const QDateTime before = QDateTime::currentDateTime();
  scene.processor->process_checkin(patient, kStore, printer_.ip(), printer_.port());
  const QDateTime after = QDateTime::currentDateTime();

  // Told only once the record was committed; the receipt printed while the box was up.
  EXPECT_EQ(scene.shown, QStringList{welcome_with(2)});
  EXPECT_EQ(scene.records_at_success, QList<int>{1});
  EXPECT_EQ(scene.receipts_at_success, QList<int>{1});

  // The printed receipt, byte for byte, with the barcode of 12345+'^'.
  ASSERT_TRUE(printer_.wait_for_connections(1));
  const QByteArray stream = printer_.connections().at(0).bytes;
  const QString text = receipt_of(QStringLiteral("12345"), claims_line(3, 0, 1, 0), QStringLiteral("None"));
  EXPECT_TRUE(testing::prints_receipt(stream, 2, text, true));
  QByteArray expected;
  for (const QByteArray& write :
       receipt_stream(2, text, receipt_barcode_image(QStringLiteral("12345+'^'"), testing::build_receipt_fonts().latin_family()),
                      testing::build_receipt_fonts(), testing::kPaperDots)) {
    expected += write;
  }
  EXPECT_TRUE(stream == expected) << "the printed stream differs from the receipt with the barcode of 12345+'^'";

  // The counts, then P1, then the counter on its own connection committing before the record.
  EXPECT_EQ(traffic(), (QStringList{
                           "c1 connect store-existing",
                           "c1 execute Counts",
                           "c1 disconnect",
                           "c2 connect store-existing",
                           "c2 execute P1",
                           "c2 rollback",  // after its failure, before the connection goes
                           "c2 disconnect",
                           "c3 connect checkin-existing",
                           "c4 connect checkin-existing",
                           "c4 execute counter-read",
                           "c4 execute counter-insert",
                           "c4 commit",
                           "c4 disconnect",
                           "c3 execute record-insert",
                           "c3 commit",
                           "c3 disconnect",
                       }));
  EXPECT_EQ(most_open_connections(), 2);
  EXPECT_EQ(server_.open_connections(), 0);

  const std::vector<QJsonObject> run = executes();
  ASSERT_EQ(run.size(), 5u);
  EXPECT_EQ(parameters_of(run[0]), QStringList(4, "integer:12345"));
  EXPECT_EQ(parameters_of(run[1]), (QStringList{"text:03/07/1985", "text:Diaz"}));
  EXPECT_EQ(parameters_of(run[2]), QStringList{"text:5"});
  EXPECT_EQ(parameters_of(run[3]), (QStringList{"text:5", "integer:2"}));
  QStringList insert = parameters_of(run[4]);
  ASSERT_EQ(insert.size(), 11);
  const QDateTime checkin_time = QDateTime::fromString(insert[6].mid(10), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
  EXPECT_TRUE(insert[6].startsWith("timestamp:") && before <= checkin_time && checkin_time <= after)
      << insert[6].toStdString();
  insert[6] = QStringLiteral("timestamp");
  EXPECT_EQ(insert, (QStringList{"timestamp:1985-03-07 00:00:00.000", "text:Ana", "text:Diaz", "integer:12345",
                                 "text:5551234567", "integer:2", "timestamp", "text:kiosk", "text:5", "text:in",
                                 "text:kiosk checkin"}));

  const auto records = scene.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0][3].toLongLong(), 12345);
  EXPECT_EQ(records[0][5].toLongLong(), 2);
  EXPECT_EQ(records[0][10].toString(), "kiosk checkin");
  EXPECT_EQ(scene.counter().toLongLong(), 2);
  EXPECT_TRUE(log_.contains("INFO - Check-in record inserted: 12345, Ana, Diaz, kiosk checkin"));
  EXPECT_TRUE(log_.contains_prefix("ERROR - Database error during PRESMSG info retrieval: [42S02] "));
}

TEST_F(CheckinRecording, NewCustomerIsRecordedWithoutClaimsOrBarcode) {
  Scene scene(server_, QStringLiteral("new"), &printer_);
  // P2 finds the message of the same birth date and phone; P1's match (same last name, other
  // phone) and a processed message do not count.
  scene.seed_presmsg(1, QStringLiteral("Other"), QStringLiteral("03/07/1985"), QStringLiteral("555-123-4567"), 1);
  scene.seed_presmsg(2, QStringLiteral("Diaz"), QStringLiteral("03/07/1985"), QStringLiteral("555-999-0000"), 1);
  scene.seed_presmsg(3, QStringLiteral("Other"), QStringLiteral("03/07/1985"), QStringLiteral("5551234567"), 1, true);
  const Patient patient = Patient::new_customer(QStringLiteral("Ana"), QStringLiteral("Diaz"),
                                                QStringLiteral("03/07/1985"), QStringLiteral("(555) 123-4567"));

  scene.processor->process_checkin(patient, kStore, printer_.ip(), printer_.port());

  EXPECT_EQ(scene.shown, QStringList{"success: T(New customer checked in: Ana Diaz)\nT(Your check-in number is 2.)"});
  EXPECT_EQ(scene.records_at_success, QList<int>{1});
  ASSERT_TRUE(printer_.wait_for_connections(1));
  const QByteArray stream = printer_.connections().at(0).bytes;
  const QString text = receipt_of(QStringLiteral("NEW"), claims_line(0, 0, 0, 0), QStringLiteral("1"));
  QByteArray expected;
  for (const QByteArray& write :
       receipt_stream(2, text, std::nullopt, testing::build_receipt_fonts(), testing::kPaperDots)) {
    expected += write;
  }
  EXPECT_TRUE(testing::prints_receipt(stream, 2, text, false));
  EXPECT_TRUE(stream == expected);

  EXPECT_EQ(server_.executed_texts(),
            (QStringList{kNewPrescriptionsByPhone, kReadCounter, kInsertCounter, kInsertCheckinRecord}));
  const std::vector<QJsonObject> run = executes();
  ASSERT_EQ(run.size(), 4u);
  EXPECT_EQ(parameters_of(run[0]), (QStringList{"text:03/07/1985", "text:4567"}));
  QStringList insert = parameters_of(run[3]);
  ASSERT_EQ(insert.size(), 11);
  EXPECT_TRUE(insert[6].startsWith("timestamp:"));
  insert[6] = QStringLiteral("timestamp");
  EXPECT_EQ(insert, (QStringList{"text:03/07/1985", "text:Ana", "text:Diaz", "integer:0", "text:(555) 123-4567",
                                 "integer:2", "timestamp", "text:kiosk", "text:5", "text:in",
                                 "text:new customer kiosk checkin"}));

  const auto records = scene.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0][3].toLongLong(), 0);
  EXPECT_EQ(records[0][10].toString(), "new customer kiosk checkin");
  EXPECT_EQ(server_.open_connections(), 0);
  EXPECT_TRUE(log_.contains("INFO - Check-in record inserted: NEW, Ana, Diaz, new customer kiosk checkin"));
}

TEST_F(CheckinRecording, CounterStartsAtTwoAndAdvancesItsOwnStoreOnly) {
  struct Case {
    const char* name;
    const char* seeded;  // SQL value of the store's counter row, or nullptr for none
    bool text_column;    // the deployment keeps checkin_count as text of digits
    std::int64_t want;
    QLatin1String statement;
  };
  const Case cases[] = {
      {"first check-in of the store", nullptr, false, 2, kInsertCounter},
      {"row at 41", "41", false, 42, kUpdateCounter},
      {"row holding the text 41", "'41'", true, 42, kUpdateCounter},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene(server_, QStringLiteral("counter%1").arg(index++));
    if (c.text_column) {
      server_.exec(scene.checkin, QStringLiteral("DROP TABLE pt_checkin_meta; CREATE TABLE pt_checkin_meta (_id "
                                                 "NVARCHAR(36) NOT NULL PRIMARY KEY, store_id NVARCHAR(20) NOT NULL "
                                                 "UNIQUE, checkin_count NVARCHAR(20) NOT NULL)"));
    }
    scene.seed_counter(QStringLiteral("6"), QStringLiteral("100"));
    if (c.seeded) scene.seed_counter(kStore, QLatin1String(c.seeded));
    server_.clear_events();

    const auto [success, number] = scene.processor->insert_checkin_record(
        Patient::new_customer("Ana", "Diaz", "03/07/1985", "5551234567"), kStore, "new customer kiosk checkin");

    EXPECT_TRUE(success);
    EXPECT_EQ(number, std::optional<std::int64_t>(c.want));
    EXPECT_EQ(scene.counter().toLongLong(), c.want);
    EXPECT_EQ(scene.counter(QStringLiteral("6")).toLongLong(), 100);
    ASSERT_EQ(scene.records().size(), 1u);
    EXPECT_EQ(scene.records()[0][5].toLongLong(), c.want);
    EXPECT_EQ(server_.executed_texts(), (QStringList{kReadCounter, c.statement, kInsertCheckinRecord}));
    EXPECT_EQ(server_.open_connections(), 0);
  }
}

// The stored value must be a whole number as it stands: a number that would have to be rounded
// or guessed could hand out a number twice, so it stops the check-in instead (and changes nothing).
TEST_F(CheckinRecording, CounterValueIsTakenOnlyWhenWhole) {
  struct Case {
    const char* column_type;
    const char* stored;
    std::optional<std::int64_t> want;  // nullopt: std::invalid_argument
  };
  const Case cases[] = {
      {"NVARCHAR(20)", "' 41 '", 42},  {"DECIMAL(10, 2)", "41.00", 42}, {"DECIMAL(10, 2)", "41.50", std::nullopt},
      {"NVARCHAR(20)", "'41.0'", std::nullopt}, {"NVARCHAR(20)", "''", std::nullopt},
      {"NVARCHAR(20)", "'99999999999999999999'", std::nullopt},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.column_type) + " " + c.stored);
    Scene scene(server_, QStringLiteral("whole%1").arg(index++));
    server_.exec(scene.checkin, QStringLiteral("DROP TABLE pt_checkin_meta; CREATE TABLE pt_checkin_meta (_id "
                                               "NVARCHAR(36) NOT NULL PRIMARY KEY, store_id NVARCHAR(20) NOT NULL "
                                               "UNIQUE, checkin_count %1 NOT NULL)")
                                    .arg(QLatin1String(c.column_type)));
    scene.seed_counter(kStore, QLatin1String(c.stored));
    const QString before = stored_text(scene.counter());

    if (c.want) {
      EXPECT_EQ(scene.processor->get_next_checkin_count(kStore), c.want);
    } else {
      EXPECT_THROW(scene.processor->get_next_checkin_count(kStore), std::invalid_argument);
      EXPECT_EQ(stored_text(scene.counter()), before);
    }
    EXPECT_EQ(server_.open_connections(), 0);
  }
}

TEST_F(CheckinRecording, FailedInsertSpendsItsNumber) {
  Scene scene(server_, QStringLiteral("spent"));
  scene.seed_counter(kStore, QStringLiteral("41"));
  server_.add_fault(scene.checkin, QStringLiteral("INSERT INTO patient_checkins"), QStringLiteral("23000"),
                    QStringLiteral("Cannot insert the value NULL."), 1);
  const Patient patient = Patient::new_customer("Ana", "Diaz", "03/07/1985", "5551234567");

  const auto first = scene.processor->insert_checkin_record(patient, kStore, "kiosk checkin");
  const auto second = scene.processor->insert_checkin_record(patient, kStore, "kiosk checkin");

  EXPECT_EQ(first, (CheckinRecordResult{.success = false, .checkin_number = std::nullopt}));
  EXPECT_EQ(second, (CheckinRecordResult{.success = true, .checkin_number = 43}));
  ASSERT_EQ(scene.records().size(), 1u);
  EXPECT_EQ(scene.records()[0][5].toLongLong(), 43);
  EXPECT_EQ(scene.counter().toLongLong(), 43);
  EXPECT_TRUE(log_.contains_prefix("ERROR - Database error during check-in insertion: [23000] "));
}

TEST_F(CheckinRecording, PhoneFieldDecidesLastFourAndRecordedPhone) {
  struct Case {
    const char* name;
    std::optional<DbValue> phone;  // nullopt: the record has no PHONE field
    QString p2_parameter;
    QString recorded_parameter;
    QVariant stored;
  };
  const Case cases[] = {
      {"no PHONE field", std::nullopt, "text:", "text:", QString("")},
      {"PHONE holds no value", DbValue(DbMissing{}), "text:", "null:", QVariant()},
      {"three characters", DbValue(QStringLiteral("555")), "text:555", "text:555", QString("555")},
      {"typed with punctuation", DbValue(QStringLiteral("(555) 123-4567")), "text:4567", "text:(555) 123-4567",
       QString("(555) 123-4567")},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene(server_, QStringLiteral("phone%1").arg(index++));
    std::vector<std::pair<QString, DbValue>> fields = {
        {"FNAME", QStringLiteral("Ana")}, {"LNAME", QStringLiteral("Diaz")}, {"DOB", QStringLiteral("03/07/1985")}};
    if (c.phone) fields.emplace_back("PHONE", *c.phone);
    fields.emplace_back("PATIENTNO", QStringLiteral("NEW"));
    CapturingPrinter printer;
    server_.clear_events();

    scene.processor->process_checkin(Patient(fields), kStore, printer.ip(), printer.port());

    ASSERT_TRUE(printer.wait_for_connections(1));
    const std::vector<QJsonObject> run = executes();
    ASSERT_EQ(run.size(), 4u);
    EXPECT_EQ(run[0].value(QStringLiteral("text")).toString(), kNewPrescriptionsByPhone);
    EXPECT_EQ(parameters_of(run[0]).value(1), c.p2_parameter);
    EXPECT_EQ(parameters_of(run[3]).value(4), c.recorded_parameter);
    ASSERT_EQ(scene.records().size(), 1u);
    EXPECT_EQ(stored_text(scene.records()[0][4]), stored_text(c.stored));
  }
}

TEST_F(CheckinRecording, ClaimsCountOnlyTheirOwnState) {
  struct Case {
    const char* name;
    const char* seed;  // CLAIMS and PharmVerifLog rows; %1 is a date 10 days ago, %2 one 40 days ago
    std::array<std::int64_t, 4> want;
  };
  const Case cases[] = {
      {"claim without a verification entry counts nowhere",
       "INSERT INTO CLAIMS (CLAIMNO, PATIENTNO, RXNO, STATUS, DATEF) VALUES (1, 12345, 7, 'B', '2024-06-01');",
       {0, 0, 0, 0}},
      {"two verified entries count twice",
       "INSERT INTO CLAIMS (CLAIMNO, PATIENTNO, RXNO, STATUS, DATEF) VALUES (1, 12345, 7, 'B', '2024-06-01');"
       "INSERT INTO PharmVerifLog (LogId, RxNo, RefillNo, VerifStatus) VALUES (1, 7, 0, 'V'), (2, 7, 0, 'V');",
       {2, 0, 0, 0}},
      {"an entry of another refill does not join",
       "INSERT INTO CLAIMS (CLAIMNO, PATIENTNO, RXNO, NREFILL, STATUS, DATEF) VALUES (1, 12345, 7, 1, 'B', "
       "'2024-06-01');"
       "INSERT INTO PharmVerifLog (LogId, RxNo, RefillNo, VerifStatus) VALUES (1, 7, 0, 'V');",
       {0, 0, 0, 0}},
      {"unverified entries are dispensing",
       "INSERT INTO CLAIMS (CLAIMNO, PATIENTNO, RXNO, STATUS, DATEF) VALUES (1, 12345, 7, 'B', '2024-06-01');"
       "INSERT INTO PharmVerifLog (LogId, RxNo, RefillNo, VerifStatus) VALUES (1, 7, 0, 'R');",
       {0, 0, 1, 0}},
      {"picked up and filled before 2024 count nowhere",
       "INSERT INTO CLAIMS (CLAIMNO, PATIENTNO, RXNO, STATUS, DATEF, PICKUPDATE) VALUES "
       "(1, 12345, 7, 'B', '2024-06-01', '2024-06-02'), (2, 12345, 8, 'B', '2023-12-31 23:59:59', NULL);"
       "INSERT INTO PharmVerifLog (LogId, RxNo, RefillNo, VerifStatus) VALUES (1, 7, 0, 'V'), (2, 8, 0, 'V');",
       {0, 0, 0, 0}},
      {"billing and filed within 30 days",
       "INSERT INTO CLAIMS (CLAIMNO, PATIENTNO, RXNO, STATUS, DATEO) VALUES (1, 12345, 7, 'U', NULL), "
       "(2, 12345, 8, 'U', NULL), (3, 12345, 9, 'F', '%1'), (4, 12345, 10, 'F', '%2');",
       {0, 2, 0, 1}},
      {"another patient's claims",
       "INSERT INTO CLAIMS (CLAIMNO, PATIENTNO, RXNO, STATUS, DATEF, DATEO) VALUES (1, 999, 7, 'B', '2024-06-01', "
       "NULL), (2, 999, 8, 'U', NULL, NULL), (3, 999, 9, 'F', NULL, '%1');"
       "INSERT INTO PharmVerifLog (LogId, RxNo, RefillNo, VerifStatus) VALUES (1, 7, 0, 'V');",
       {0, 0, 0, 0}},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene(server_, QStringLiteral("claims%1").arg(index++));
    server_.exec(scene.store, QString::fromLatin1(c.seed)
                                  .replace(QLatin1String("%1"), sql_time(10))
                                  .replace(QLatin1String("%2"), sql_time(40)));

    const ClaimsInfo info = scene.processor->get_claims_info(std::int64_t{12345}, kStore);

    EXPECT_EQ(info.counts, c.want);
    EXPECT_EQ(server_.open_connections(), 0);
  }
}

TEST_F(CheckinRecording, NewPrescriptionsMatchByNameOrByPhone) {
  Scene scene(server_, QStringLiteral("presmsg"));
  scene.seed_presmsg(1, "Diaz", "03/07/1985", "5551234567", 1);
  scene.seed_presmsg(2, "Diaz", "03/07/1985", "5550000000", 47);           // someone else of that name and date
  scene.seed_presmsg(3, "Diaz", "03/07/1985", "5551234567", 49);           // older than two days
  scene.seed_presmsg(4, "Diaz", "03/07/1985", "5551234567", 1, true);      // processed
  scene.seed_presmsg(5, "Diaz", "03/08/1985", "5551234567", 1);            // another date of birth
  scene.seed_presmsg(6, "Lopez", "03/07/1985", "(555) 000-4567", 1);       // same phone ending only
  struct Case {
    const char* name;
    DbValue patient_no;
    DbValue dob;
    QString last_four;
    std::int64_t want;
  };
  const Case cases[] = {
      {"P1 by date of birth and last name", std::int64_t{12345}, DbDateTime{1985, 3, 7, 14, 30, 0, 0}, "", 2},
      {"P1 with the date of birth as text", std::int64_t{12345}, QStringLiteral("1985-03-07"), "", 2},
      {"P2 by date of birth and phone ending", QStringLiteral("NEW"), QStringLiteral("03/07/1985"), "4567", 2},
      {"P2 with nothing matching", QStringLiteral("NEW"), QStringLiteral("03/07/1985"), "9999", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(scene.processor->get_presmsg_info(c.patient_no, c.dob, QStringLiteral("Diaz"), c.last_four, kStore),
              std::optional<std::int64_t>(c.want));
  }
  EXPECT_EQ(server_.open_connections(), 0);
}

// Every failure of a check-in, one case each. The kiosk starts from the same world in every case:
// patient 12345 with counts 3, 2, 1, 1 and one new prescription, the store's counter at 41, the
// on-screen receipt as printer. Whatever happens, a success box means exactly one whole record, no
// success box means none, and no connection stays open.
TEST_F(CheckinRecording, FaultsEndAsDesigned) {
  enum class Printer { OnScreen, BadPort };
  struct Case {
    const char* name;
    std::function<void(Scene&)> arrange;
    Printer printer;
    QStringList shown;
    std::optional<QString> on_screen;  // the on-screen receipt's content, or no receipt at all
    QVariant recorded_number;          // checkin_count of the one record (invalid: NULL or none)
    QVariant counter;                  // the counter row afterwards
    QStringList log_prefixes;          // lines that must be in the log, each as a prefix
  };
  const auto receipt = [](const QString& claims, const QString& new_rx, const QString& number) {
    return receipt_of("12345", claims, new_rx) + "\n\nCheck-in Number: " + number +
           "\n[Barcode Image would be printed here]";
  };
  const QString all_counts = claims_line(3, 2, 1, 1);
  const Case cases[] = {
      {"store database unreachable",
       [](Scene& s) { s.config["stores"]["5"]["host"] = "no-such-store-server"; }, Printer::OnScreen,
       {welcome_with(42)}, receipt(claims_line(0, 0, 0, 0), "None", "42"), 42, 42,
       {"ERROR - Database connection error: [08001] "}},
      {"error in the counts statement",
       [](Scene& s) { s.server.add_fault(s.store, "VerifStatus != 'V'", "40001", "Transaction was deadlocked."); },
       Printer::OnScreen, {welcome_with(42)}, receipt(claims_line(0, 0, 0, 0), "1", "42"), 42, 42,
       {"ERROR - Database error during CLAIMS info retrieval: [40001] Transaction was deadlocked."}},
      {"new-prescription count fails",
       [](Scene& s) { s.server.add_fault(s.store, "FROM PRESMSG", "HYT00", "Query timeout expired"); },
       Printer::OnScreen, {welcome_with(42)}, receipt(all_counts, "None", "42"), 42, 42,
       {"ERROR - Database error during PRESMSG info retrieval: [HYT00] Query timeout expired"}},
      {"check-in database unreachable",
       [](Scene& s) { s.config["checkin"]["host"] = "no-such-checkin-server"; }, Printer::OnScreen,
       {kCheckinError}, std::nullopt, QVariant(), 41, {"ERROR - Database connection error: [08001] "}},
      {"counter read fails",
       [](Scene& s) { s.server.add_fault(s.checkin, "FROM pt_checkin_meta", "40001", "Transaction was deadlocked."); },
       Printer::OnScreen, {kWelcome}, receipt(all_counts, "1", "None"), QVariant(), 41,
       {"ERROR - Database error during count update: [40001] Transaction was deadlocked."}},
      {"counter commit fails",
       [](Scene& s) { s.server.add_fault(s.checkin, "COMMIT", "40001", "Transaction was deadlocked.", 1); },
       Printer::OnScreen, {kWelcome}, receipt(all_counts, "1", "None"), QVariant(), 41,
       {"ERROR - Database error during count update: [40001] "}},
      {"record insert fails",
       [](Scene& s) {
         s.server.add_fault(s.checkin, "INSERT INTO patient_checkins", "22001", "String or binary data truncated.");
       },
       Printer::OnScreen, {kCheckinError}, std::nullopt, QVariant(), 42,
       {"ERROR - Database error during check-in insertion: [22001] String or binary data truncated."}},
      {"record commit fails",
       // The fault is armed by the record's own insert, so the counter's commit before it succeeds.
       [](Scene& s) {
         s.server.exec(s.checkin, "CREATE TRIGGER arm_commit_fault AFTER INSERT ON patient_checkins BEGIN INSERT INTO "
                                  "_standin_faults (pattern, sqlstate, message, remaining) VALUES ('COMMIT', '08S01', "
                                  "'Communication link failure', 1); END;");
       },
       Printer::OnScreen, {kCheckinError}, std::nullopt, QVariant(), 42,
       {"ERROR - Database error during check-in insertion: [08S01] Communication link failure"}},
      {"counter value is not a whole number",
       [](Scene& s) {
         s.server.exec(s.checkin, "DROP TABLE pt_checkin_meta; CREATE TABLE pt_checkin_meta (_id NVARCHAR(36) NOT "
                                  "NULL PRIMARY KEY, store_id NVARCHAR(20) NOT NULL UNIQUE, checkin_count "
                                  "NVARCHAR(20) NOT NULL); INSERT INTO pt_checkin_meta VALUES ('x', '5', '4l');");
       },
       Printer::OnScreen, {kUnexpected}, std::nullopt, QVariant(), "4l",
       {"ERROR - Unexpected error in process_checkin: checkin_count is not a whole number: '4l' (str)",
        "ERROR - Failure trace: std::invalid_argument raised in process_checkin while writing the check-in record "
        "(insert_checkin_record)"}},
      {"printer port is not a whole number", [](Scene&) {}, Printer::BadPort, {welcome_with(42), kUnexpected},
       std::nullopt, 42, 42,
       {"ERROR - Unexpected error in process_checkin: ",
        "ERROR - Failure trace: std::invalid_argument raised in process_checkin while printing the receipt "
        "(print_receipt) to 127.0.0.1:abc"}},
      {"store id without a configuration entry", [](Scene& s) { s.config["stores"].erase("5"); },
       Printer::OnScreen, {kUnexpected}, std::nullopt, QVariant(), 41,
       {"ERROR - Unexpected error in process_checkin: '5'",
        "ERROR - Failure trace: kiosk::ConfigurationError raised in process_checkin while counting the claims "
        "(get_claims_info)"}},
  };

  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene(server_, QStringLiteral("fault%1").arg(index++));
    scene.seed_patient();
    scene.seed_claims(3, 2, 1, 1);
    scene.seed_presmsg(1, "Diaz", "03/07/1985", "5551234567", 1);
    scene.seed_counter(kStore, "41");
    const Patient patient = scene.existing_patient();
    c.arrange(scene);
    log_.clear();
    if (c.printer == Printer::BadPort) {
      scene.processor->process_checkin(patient, kStore, printer_.ip(), QStringLiteral("abc"));
    } else {
      scene.processor->process_checkin(patient, kStore, QStringLiteral("virtual"), 0);
    }

    EXPECT_EQ(scene.shown, c.shown);
    EXPECT_EQ(scene.on_screen, c.on_screen ? QStringList{*c.on_screen} : QStringList{});
    EXPECT_TRUE(printer_.connections().empty());

    const bool told_success = !scene.shown.filter(kWelcome).isEmpty();
    const auto records = scene.records();
    ASSERT_EQ(records.size(), told_success ? 1u : 0u);
    if (told_success) {
      EXPECT_EQ(scene.records_at_success, QList<int>{1});
      EXPECT_EQ(stored_text(records[0][5]), stored_text(c.recorded_number));
      EXPECT_EQ(records[0][3].toLongLong(), 12345);
      EXPECT_EQ(records[0][10].toString(), "kiosk checkin");
    }
    EXPECT_EQ(stored_text(scene.counter()), stored_text(c.counter));
    for (const QString& prefix : c.log_prefixes) {
      EXPECT_TRUE(log_.contains_prefix(prefix)) << prefix.toStdString() << "\n  log:\n"
                                                << log_.lines().join("\n").toStdString();
    }
    EXPECT_EQ(server_.open_connections(), 0);
  }
}

}  // namespace
}  // namespace kiosk
