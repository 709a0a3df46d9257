// A whole check-in through the screen's own flow: the counts and the record against the SQL
// Server stand-in (both databases), the receipt to a capturing printer on 127.0.0.1 or on screen,
// and every box answered and recorded as what the customer saw.
#include "screen/checkin_flow.h"

#include "checkin/checkin_processor.h"
#include "checkin/sql_statements.h"
#include "receipt/receipt.h"
#include "receipt/receipt_fonts.h"
#include "receipt/receipt_stream.h"
#include "screen/virtual_printer_window.h"

#include "support/capturing_printer.h"
#include "support/checkin_scene.h"
#include "support/kiosk_under_test.h"
#include "support/log_capture.h"
#include "support/printed_receipt.h"
#include "support/receipt_font.h"
#include "support/seen_by_customer.h"
#include "support/standin_server.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kiosk {
namespace {

using testing::CapturingPrinter;
using testing::claims_line;
using testing::LogCapture;
using testing::parameters_of;
using testing::receipt_of;
using testing::StandinServer;
using testing::stored_text;

using sql::kInsertNumberedCheckinRecord;
using sql::kNewPrescriptionsByLastName;
using sql::kNewPrescriptionsByPhone;

const QString kStore = testing::kSceneStore;
const QString kUnexpected = QStringLiteral("error: T(An unexpected error occurred. Please try again.)");
const QString kCheckinError =
    QStringLiteral("error: T(We could not finish your check-in. Please try again, or see the pharmacy staff.)");
const QString kNumberLabel = QStringLiteral("T(Check-in Number)");
const QString kWelcome = QStringLiteral("success: T(Customer checked in: Ana Diaz)");
using testing::kBarcodeShown;
// The success box with the check-in number it names.
QString welcome_with(int number) {
  return kWelcome + QStringLiteral("\nT(Your check-in number is %1.)").arg(number) +
         QStringLiteral("\nT(Please have a seat; the pharmacy team will call your number.)");
}

// The scene's databases with a real kiosk screen over them, every text translated as T(key).
// Its check-ins run through the screen's CheckinFlow; every box they open is answered and
// recorded. At the moment of the success box it also notes how many records exist (a real
// success, not a premature one) and, with a printer, how many receipts have fully arrived while
// the box stays up (it waits up to ten seconds for the first: the receipt prints meanwhile).
struct FlowScene : testing::CheckinScene {
  FlowScene(StandinServer& stand_in, const QString& tag, const CapturingPrinter* printer_seen = nullptr)
      : CheckinScene(stand_in, tag), printer(printer_seen) {
    nlohmann::ordered_json screen_config = testing::kiosk_test_config();
    screen_config["stores"] = config["stores"];
    screen_config["checkin"] = config["checkin"];
    screen_config["store_id"] = config["store_id"];
    screen = std::make_unique<testing::KioskUnderTest>(screen_config);
    testing::translate_as_t(screen->kiosk().translations, QStringLiteral("en"));
  }

  // One check-in of `patient` with the configuration as it stands now, the receipt going to
  // `ip` and `port`.
  void process_checkin(const Patient& patient, const QString& ip, const QVariant& port) {
    CheckInKiosk& kiosk = screen->kiosk();
    kiosk.checkin_processor = std::make_unique<CheckInProcessor>(processor());
    kiosk.printer_target.ip = ip;
    kiosk.printer_target.port = port;
    testing::SeenByCustomer customer;
    customer.on_success = [this] {
      records_at_success << record_count();
      if (printer) printer->wait_for_connections(1);
      receipts_at_success << (printer ? static_cast<int>(printer->connections().size()) : 0);
    };
    testing::FlowWatchdog watchdog;
    CheckinFlow(kiosk).process_checkin(patient);
    shown << customer.shown;
    on_screen << customer.on_screen;
  }

  const CapturingPrinter* printer;
  std::unique_ptr<testing::KioskUnderTest> screen;
  QStringList shown;
  QStringList on_screen;  // the on-screen receipts, in order
  QList<int> records_at_success;
  QList<int> receipts_at_success;
};

class CheckinFlowTest : public ::testing::Test {
 protected:
  // The statements the stand-in ran, in order, with their parameters.
  std::vector<QJsonObject> executes() const { return server_.events(QStringLiteral("execute")); }
  // The one execute event of `text` (an empty object when there is none or more than one).
  QJsonObject execute_of(const QString& text) const {
    QJsonObject found;
    int seen = 0;
    for (const QJsonObject& event : executes()) {
      if (event.value(QStringLiteral("text")).toString() == text) {
        found = event;
        ++seen;
      }
    }
    return seen == 1 ? found : QJsonObject();
  }

  StandinServer server_;  // first: it points ODBC at the stand-in before anything connects
  CapturingPrinter printer_;
  LogCapture log_;
};

TEST_F(CheckinFlowTest, ExistingPatientIsCountedRecordedAndPrintedWithBarcode) {
  FlowScene scene(server_, QStringLiteral("existing"), &printer_);
  scene.seed_patient();
  scene.seed_claims(3, 0, 1, 0);
  server_.add_fault(scene.store, QStringLiteral("FROM PRESMSG"), QStringLiteral("42S02"),
                    QStringLiteral("Invalid object name 'PRESMSG'."));
  const Patient patient = scene.existing_patient();

  const QDateTime before = QDateTime::currentDateTime();
  scene.process_checkin(patient, printer_.ip(), printer_.port());
  const QDateTime after = QDateTime::currentDateTime();

  // Told only once the record was committed; the receipt printed while the box was up.
  EXPECT_EQ(scene.shown, QStringList{welcome_with(2)});
  EXPECT_EQ(scene.records_at_success, QList<int>{1});
  EXPECT_EQ(scene.receipts_at_success, QList<int>{1});

  // The printed receipt, byte for byte, with the barcode of 12345+'^'.
  ASSERT_TRUE(printer_.wait_for_connections(1));
  const QByteArray stream = printer_.connections().at(0).bytes;
  const QString text = receipt_of(QStringLiteral("12345"), claims_line(3, 0, 1, 0), QStringLiteral("None"), "2");
  EXPECT_TRUE(testing::prints_receipt(stream, 2, text, true, kNumberLabel));
  QByteArray expected;
  for (const QByteArray& write :
       receipt_stream(Receipt{text.split(QLatin1Char('\n')), 2, QStringLiteral("12345+'^'"), kNumberLabel},
                      testing::build_receipt_fonts(), testing::kPaperDots)) {
    expected += write;
  }
  EXPECT_TRUE(stream == expected) << "the printed stream differs from the receipt with the barcode of 12345+'^'";

  // The counts, then P1, on the store database, while the numbered record is written in one
  // batch on the check-in database.
  EXPECT_EQ(traffic(server_, QStringLiteral("store-existing")), (QStringList{
                                                                     "c1 connect store-existing",
                                                                     "c1 execute Counts",
                                                                     "c1 disconnect",
                                                                     "c2 connect store-existing",
                                                                     "c2 execute P1",
                                                                     "c2 disconnect",
                                                                 }));
  EXPECT_EQ(traffic(server_, QStringLiteral("checkin-existing")), (QStringList{
                                                                       "c1 connect checkin-existing",
                                                                       "c1 execute numbered-record",
                                                                       "c1 disconnect",
                                                                   }));
  EXPECT_EQ(server_.open_connections(), 0);

  const std::vector<QJsonObject> run = executes();
  ASSERT_EQ(run.size(), 3u);
  EXPECT_EQ(parameters_of(execute_of(testing::claims_counts_in_one_row())), QStringList(4, "integer:12345"));
  EXPECT_EQ(parameters_of(execute_of(kNewPrescriptionsByLastName)), (QStringList{"text:03/07/1985", "text:Diaz"}));
  QStringList insert = parameters_of(execute_of(kInsertNumberedCheckinRecord));
  ASSERT_EQ(insert.size(), 12);
  const QDateTime checkin_time = QDateTime::fromString(insert[7].mid(10), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
  EXPECT_TRUE(insert[7].startsWith("timestamp:") && before <= checkin_time && checkin_time <= after)
      << insert[7].toStdString();
  insert[7] = QStringLiteral("timestamp");
  EXPECT_EQ(insert, (QStringList{"text:5", "text:5", "timestamp:1985-03-07 00:00:00.000", "text:Ana", "text:Diaz",
                                 "integer:12345", "text:5551234567", "timestamp", "text:kiosk", "text:5", "text:in",
                                 "text:kiosk checkin"}));

  const auto records = scene.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0][3].toLongLong(), 12345);
  EXPECT_EQ(records[0][5].toLongLong(), 2);
  EXPECT_EQ(records[0][10].toString(), "kiosk checkin");
  EXPECT_EQ(scene.counter().toLongLong(), 2);
  EXPECT_TRUE(log_.contains("INFO - Check-in record inserted: 12345, A., D., kiosk checkin"));
  EXPECT_TRUE(log_.contains_prefix("ERROR - Database error during PRESMSG info retrieval: [42S02] "));
}

TEST_F(CheckinFlowTest, NewCustomerIsRecordedWithoutClaimsOrBarcode) {
  FlowScene scene(server_, QStringLiteral("new"), &printer_);
  // P2 finds the message of the same birth date and phone; P1's match (same last name, other
  // phone) and a processed message do not count.
  scene.seed_presmsg(1, QStringLiteral("Other"), QStringLiteral("03/07/1985"), QStringLiteral("555-123-4567"), 1);
  scene.seed_presmsg(2, QStringLiteral("Diaz"), QStringLiteral("03/07/1985"), QStringLiteral("555-999-0000"), 1);
  scene.seed_presmsg(3, QStringLiteral("Other"), QStringLiteral("03/07/1985"), QStringLiteral("5551234567"), 1, true);
  const Patient patient = Patient::new_customer(QStringLiteral("Ana"), QStringLiteral("Diaz"),
                                                QStringLiteral("03/07/1985"), QStringLiteral("(555) 123-4567"));

  scene.process_checkin(patient, printer_.ip(), printer_.port());

  EXPECT_EQ(scene.shown, QStringList{"success: T(New customer checked in: Ana Diaz)\nT(Your check-in number is 2.)\n"
                                     "T(Please have a seat; the pharmacy team will call your number.)"});
  EXPECT_EQ(scene.records_at_success, QList<int>{1});
  ASSERT_TRUE(printer_.wait_for_connections(1));
  const QByteArray stream = printer_.connections().at(0).bytes;
  const QString text = receipt_of(QStringLiteral("NEW"), claims_line(0, 0, 0, 0), QStringLiteral("1"), "2");
  QByteArray expected;
  for (const QByteArray& write :
       receipt_stream(Receipt{text.split(QLatin1Char('\n')), 2, std::nullopt, kNumberLabel},
                      testing::build_receipt_fonts(), testing::kPaperDots)) {
    expected += write;
  }
  EXPECT_TRUE(testing::prints_receipt(stream, 2, text, false, kNumberLabel));
  EXPECT_TRUE(stream == expected);

  QStringList texts = server_.executed_texts();
  texts.sort();  // the two databases are asked at the same time
  QStringList expected_texts{kNewPrescriptionsByPhone, kInsertNumberedCheckinRecord};
  expected_texts.sort();
  EXPECT_EQ(texts, expected_texts);
  EXPECT_EQ(parameters_of(execute_of(kNewPrescriptionsByPhone)), (QStringList{"text:03/07/1985", "text:4567"}));
  QStringList insert = parameters_of(execute_of(kInsertNumberedCheckinRecord));
  ASSERT_EQ(insert.size(), 12);
  EXPECT_TRUE(insert[7].startsWith("timestamp:"));
  insert[7] = QStringLiteral("timestamp");
  EXPECT_EQ(insert, (QStringList{"text:5", "text:5", "text:03/07/1985", "text:Ana", "text:Diaz", "integer:0",
                                 "text:(555) 123-4567", "timestamp", "text:kiosk", "text:5", "text:in",
                                 "text:new customer kiosk checkin"}));

  const auto records = scene.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0][3].toLongLong(), 0);
  EXPECT_EQ(records[0][10].toString(), "new customer kiosk checkin");
  EXPECT_EQ(server_.open_connections(), 0);
  EXPECT_TRUE(log_.contains("INFO - Check-in record inserted: NEW, A., D., new customer kiosk checkin"));
}

TEST_F(CheckinFlowTest, PhoneFieldDecidesLastFourAndRecordedPhone) {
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
    FlowScene scene(server_, QStringLiteral("phone%1").arg(index++));
    std::vector<std::pair<QString, DbValue>> fields = {
        {"FNAME", QStringLiteral("Ana")}, {"LNAME", QStringLiteral("Diaz")}, {"DOB", QStringLiteral("03/07/1985")}};
    if (c.phone) fields.emplace_back("PHONE", *c.phone);
    fields.emplace_back("PATIENTNO", QStringLiteral("NEW"));
    CapturingPrinter printer;
    server_.clear_events();

    scene.process_checkin(Patient(fields), printer.ip(), printer.port());

    ASSERT_TRUE(printer.wait_for_connections(1));
    ASSERT_EQ(executes().size(), 2u);
    EXPECT_EQ(parameters_of(execute_of(kNewPrescriptionsByPhone)).value(1), c.p2_parameter);
    EXPECT_EQ(parameters_of(execute_of(kInsertNumberedCheckinRecord)).value(6), c.recorded_parameter);
    ASSERT_EQ(scene.records().size(), 1u);
    EXPECT_EQ(stored_text(scene.records()[0][4]), stored_text(c.stored));
  }
}

// Every failure of a check-in, one case each. The kiosk starts from the same world in every case:
// patient 12345 with counts 3, 2, 1, 1 and one new prescription, the store's counter at 41, the
// on-screen receipt as printer. Whatever happens, a success box means exactly one whole record, no
// success box means none, and no connection stays open.
TEST_F(CheckinFlowTest, FaultsEndAsDesigned) {
  enum class Printer { OnScreen, BadPort };
  struct Case {
    const char* name;
    std::function<void(FlowScene&)> arrange;
    Printer printer;
    QStringList shown;
    std::optional<QString> on_screen;  // the on-screen receipt's content, or no receipt at all
    QVariant recorded_number;          // checkin_count of the one record (invalid: NULL or none)
    QVariant counter;                  // the counter row afterwards
    QStringList log_prefixes;          // lines that must be in the log, each as a prefix
  };
  const auto receipt = [](const QString& claims, const QString& new_rx, const QString& number) {
    return receipt_of("12345", claims, new_rx, number) + "\n\n" + testing::number_line(number) + kBarcodeShown;
  };
  const QString all_counts = claims_line(3, 2, 1, 1);
  const Case cases[] = {
      {"store database unreachable",
       [](FlowScene& s) { s.config["stores"]["5"]["host"] = "no-such-store-server"; }, Printer::OnScreen,
       {welcome_with(42)}, receipt(claims_line(0, 0, 0, 0), "None", "42"), 42, 42,
       {"ERROR - Database connection error: [08001] "}},
      {"error in the counts statement",
       [](FlowScene& s) { s.server.add_fault(s.store, "VerifStatus != 'V'", "40001", "Transaction was deadlocked."); },
       Printer::OnScreen, {welcome_with(42)}, receipt(claims_line(0, 0, 0, 0), "1", "42"), 42, 42,
       {"ERROR - Database error during CLAIMS info retrieval: [40001] Transaction was deadlocked."}},
      {"new-prescription count fails",
       [](FlowScene& s) { s.server.add_fault(s.store, "FROM PRESMSG", "HYT00", "Query timeout expired"); },
       Printer::OnScreen, {welcome_with(42)}, receipt(all_counts, "None", "42"), 42, 42,
       {"ERROR - Database error during PRESMSG info retrieval: [HYT00] Query timeout expired"}},
      {"check-in database unreachable",
       [](FlowScene& s) { s.config["checkin"]["host"] = "no-such-checkin-server"; }, Printer::OnScreen,
       {kCheckinError}, std::nullopt, QVariant(), 41, {"ERROR - Database connection error: [08001] "}},
      // The number and the record are one transaction: whatever fails in it, nothing is written
      // and no number is spent.
      {"counter cannot be advanced",
       [](FlowScene& s) { s.server.add_fault(s.checkin, "UPDATE pt_checkin_meta", "40001", "Transaction was deadlocked."); },
       Printer::OnScreen, {kCheckinError}, std::nullopt, QVariant(), 41,
       {"ERROR - Database error during check-in insertion: [40001] Transaction was deadlocked."}},
      {"the one commit fails",
       [](FlowScene& s) { s.server.add_fault(s.checkin, "COMMIT", "40001", "Transaction was deadlocked.", 1); },
       Printer::OnScreen, {kCheckinError}, std::nullopt, QVariant(), 41,
       {"ERROR - Database error during check-in insertion: [40001] "}},
      {"record insert fails",
       [](FlowScene& s) {
         s.server.add_fault(s.checkin, "INSERT INTO patient_checkins", "22001", "String or binary data truncated.");
       },
       Printer::OnScreen, {kCheckinError}, std::nullopt, QVariant(), 41,
       {"ERROR - Database error during check-in insertion: [22001] String or binary data truncated."}},
      {"link lost at the commit",
       // The fault is armed by the record's own insert, so it strikes at the batch's commit.
       [](FlowScene& s) {
         s.server.exec(s.checkin, "CREATE TRIGGER arm_commit_fault AFTER INSERT ON patient_checkins BEGIN INSERT INTO "
                                  "_standin_faults (pattern, sqlstate, message, remaining) VALUES ('COMMIT', '08S01', "
                                  "'Communication link failure', 1); END;");
       },
       Printer::OnScreen, {kCheckinError}, std::nullopt, QVariant(), 41,
       {"ERROR - Database error during check-in insertion: [08S01] Communication link failure"}},
      {"counter value is not a whole number",
       [](FlowScene& s) {
         s.server.exec(s.checkin, "DROP TABLE pt_checkin_meta; CREATE TABLE pt_checkin_meta (_id NVARCHAR(36) NOT "
                                  "NULL PRIMARY KEY, store_id NVARCHAR(20) NOT NULL UNIQUE, checkin_count "
                                  "NVARCHAR(20) NOT NULL); INSERT INTO pt_checkin_meta VALUES ('x', '5', '4l');");
       },
       // The server converts the counter as it advances it; text that is no number fails the batch.
       Printer::OnScreen, {kCheckinError}, std::nullopt, QVariant(), "4l",
       {"ERROR - Database error during check-in insertion: [22018] "}},
      {"printer port is not a whole number", [](FlowScene&) {}, Printer::BadPort, {welcome_with(42), kUnexpected},
       std::nullopt, 42, 42,
       {"ERROR - Unexpected error in process_checkin: ",
        "ERROR - Failure trace: std::invalid_argument raised in process_checkin while printing the receipt "
        "(print_receipt) to 127.0.0.1:abc"}},
      {"store id without a configuration entry", [](FlowScene& s) { s.config["stores"].erase("5"); },
       Printer::OnScreen, {kUnexpected}, std::nullopt, QVariant(), 41,
       {"ERROR - Unexpected error in process_checkin: '5'",
        "ERROR - Failure trace: kiosk::ConfigurationError raised in process_checkin while counting the claims "
        "(get_claims_info)"}},
  };

  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlowScene scene(server_, QStringLiteral("fault%1").arg(index++));
    scene.seed_patient();
    scene.seed_claims(3, 2, 1, 1);
    scene.seed_presmsg(1, "Diaz", "03/07/1985", "5551234567", 1);
    scene.seed_counter(kStore, "41");
    const Patient patient = scene.existing_patient();
    c.arrange(scene);
    log_.clear();
    if (c.printer == Printer::BadPort) {
      scene.process_checkin(patient, printer_.ip(), QStringLiteral("abc"));
    } else {
      scene.process_checkin(patient, QStringLiteral("virtual"), 0);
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

// The record is committed before the receipt is drawn: a receipt font that cannot be registered
// still ends with the success box, then the unexpected error with its step in the log, and no
// receipt, on paper or on screen.
TEST_F(CheckinFlowTest, AReceiptFontThatCannotBeLoadedEndsAfterTheRecordWithoutAReceipt) {
  struct Case {
    const char* name;
    bool network_printer;
  };
  const Case cases[] = {{"on-screen receipt", false}, {"network printer", true}};
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlowScene scene(server_, QStringLiteral("font%1").arg(index++));
    scene.seed_patient();
    scene.seed_counter(kStore, "41");
    const Patient patient = scene.existing_patient();
    scene.screen->kiosk().receipt_font_path = QStringLiteral("/nonexistent/arial.ttf");
    log_.clear();
    if (c.network_printer) {
      scene.process_checkin(patient, printer_.ip(), printer_.port());
    } else {
      scene.process_checkin(patient, QStringLiteral("virtual"), 0);
    }

    EXPECT_EQ(scene.shown, (QStringList{welcome_with(42), kUnexpected}));
    EXPECT_TRUE(scene.on_screen.isEmpty());
    EXPECT_EQ(scene.record_count(), 1);
    EXPECT_TRUE(log_.contains_prefix("ERROR - Failure trace: kiosk::FontLoadError raised in process_checkin while "
                                     "printing the receipt (print_receipt) to "))
        << log_.lines().join("\n").toStdString();
    EXPECT_TRUE(printer_.connections().empty());
  }
}

}  // namespace
}  // namespace kiosk
