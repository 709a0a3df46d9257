// Check-ins through unixODBC's connection pool (odbcinst.ini Pooling = Yes, as on a Linux kiosk;
// under Wine, whose odbc32 hands the calls to the host's unixODBC, the runner writes that file
// before the process starts): a warm check-in logs in nowhere, a connection the server dropped is
// replaced, and a failed write leaves nothing open for the connection's next user. This
// executable is pooled for its whole life (its ctest property asks the runner for pooling).
#include "checkin/checkin_processor.h"
#include "checkin/checkin_recording.h"
#include "checkin/patient_lookups.h"
#include "checkin/receipt_text.h"

#include "support/log_capture.h"
#include "support/standin_server.h"

#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kiosk {
namespace {

using testing::LogCapture;
using testing::StandinDatabase;
using testing::StandinServer;

const QString kStore = QStringLiteral("7");
// What a check-in's outcome tells the customer: checked in once the record is committed, the
// check-in error when it is not, the unexpected error when a step failed.
const QString kWelcome = QStringLiteral("recorded");
const QString kCheckinError = QStringLiteral("not recorded");
const QString kUnexpected = QStringLiteral("failed");

class PooledCheckin : public ::testing::Test {
 public:  // the cases below arrange their faults through the fixture
  PooledCheckin() {
    store_ = server_.add_store_database(QStringLiteral("store-pooled"));
    checkin_ = server_.add_checkin_database(QStringLiteral("checkin-pooled"));
    config_["checkin"] = server_.config_section(checkin_);
    config_["stores"][kStore.toStdString()] = server_.config_section(store_);
    config_["store_id"] = kStore.toStdString();
    server_.exec(store_, "INSERT INTO PATIENT (PATIENTNO, FNAME, LNAME, DOB, PHONE) VALUES "
                         "(12345, 'Ana', 'Diaz', '1985-03-07 00:00:00', '5551234567')");
    server_.exec(store_, "INSERT INTO CLAIMS (CLAIMNO, PATIENTNO, RXNO, NREFILL, STATUS, DATEO, DATEF) VALUES "
                         "(1, 12345, 1001, 0, 'U', '2024-06-01 10:00:00', '2024-06-01 10:00:00')");
    processor_ = std::make_unique<CheckInProcessor>(config_, kStore);
    const PatientLookup found = verify_patient_by_number(*processor_, kStore, QStringLiteral("12345"));
    if (!found.is_found()) throw std::runtime_error("patient 12345 was not found");
    patient_ = found.patient();
  }

  // One check-in, and what its outcome tells the customer; a recorded one's receipt is kept.
  QStringList check_in() {
    receipts_.clear();
    const CheckinOutcome outcome = process_checkin(*processor_, patient_, kStore);
    if (outcome.failure) return {kUnexpected};
    if (!outcome.recorded()) return {kCheckinError};
    receipts_ << claims_summary(outcome.claims_info);
    return {kWelcome};
  }

  int count(const QString& kind) const { return static_cast<int>(server_.events(kind).size()); }
  // Round trips since the events were last cleared: a login costs three, every statement,
  // commit and rollback one.
  int round_trips() const {
    return 3 * count("connect") + count("execute") + count("commit") + count("rollback");
  }
  int records() const { return server_.query_value(checkin_, "SELECT COUNT(*) FROM patient_checkins").toInt(); }
  // The counts of the last recorded check-in in their summary form, or empty without one.
  QString last_receipt_counts() const { return receipts_.isEmpty() ? QString() : receipts_.last(); }

  StandinServer server_{StandinServer::Pooling::on};
  LogCapture log_;
  StandinDatabase store_;
  StandinDatabase checkin_;
  CheckInProcessor::Config config_;
  std::unique_ptr<CheckInProcessor> processor_;
  Patient patient_;
  QStringList receipts_;
};

const QString kCounts = QStringLiteral("{'Ready for Pickup': 0, 'Billing': 1, 'Dispensing': 0, 'Filed Rx': 0}");
const QString kNoCounts = QStringLiteral("{'Ready for Pickup': 0, 'Billing': 0, 'Dispensing': 0, 'Filed Rx': 0}");

TEST_F(PooledCheckin, AWarmCheckInLogsInNowhereAndTakesThreeRoundTrips) {
  ASSERT_EQ(check_in(), QStringList{kWelcome});  // the lookup's store login is reused here
  server_.clear_events();

  ASSERT_EQ(check_in(), QStringList{kWelcome});
  EXPECT_EQ(count("connect"), 0);
  // The counts (one statement), the new prescriptions, and the number with the record (one batch
  // that commits itself): nothing else, no rollback of a read.
  EXPECT_EQ(round_trips(), 3);
  EXPECT_EQ(count("rollback"), 0);
  EXPECT_EQ(last_receipt_counts(), kCounts);
  EXPECT_EQ(records(), 2);
  EXPECT_EQ(server_.query_value(checkin_, "SELECT checkin_count FROM pt_checkin_meta").toInt(), 3);
}

// The server drops a pooled connection: the driver manager sees it dead and logs in afresh, and
// the customer's check-in goes through (or fails) exactly as it would without a pool.
TEST_F(PooledCheckin, AConnectionTheServerDroppedIsReplaced) {
  struct Case {
    const char* name;
    std::function<void(PooledCheckin&)> drop;
    QStringList shown;         // what the customer sees on the check-in after the drop
    QString receipt_counts;    // its receipt's counts line (empty: no receipt)
    int records_added;
  };
  const Case cases[] = {
      {"store server restarted", [](PooledCheckin& t) { t.server_.restart_server("store-pooled"); }, {kWelcome},
       kCounts, 1},
      {"check-in server restarted", [](PooledCheckin& t) { t.server_.restart_server("checkin-pooled"); },
       {kWelcome}, kCounts, 1},
      // The link breaks under the statement itself: the counts fail as any database error does.
      {"link lost during the counts",
       [](PooledCheckin& t) { t.server_.add_fault(t.store_, "FROM CLAIMS", "08S01", "Communication link failure", 1); },
       {kWelcome}, kNoCounts, 1},
      {"link lost during the record",
       [](PooledCheckin& t) {
         t.server_.add_fault(t.checkin_, "INSERT INTO patient_checkins", "08S01", "Communication link failure", 1);
       },
       {kCheckinError}, QString(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(check_in(), QStringList{kWelcome});  // every connection is pooled and warm
    const int before = records();
    c.drop(*this);
    server_.clear_events();

    EXPECT_EQ(check_in(), c.shown);
    EXPECT_EQ(last_receipt_counts(), c.receipt_counts);
    EXPECT_EQ(records(), before + c.records_added);

    // The dropped connection is not handed out again: the next check-in is whole.
    server_.clear_events();
    EXPECT_EQ(check_in(), QStringList{kWelcome});
    EXPECT_EQ(last_receipt_counts(), kCounts);
    EXPECT_EQ(records(), before + c.records_added + 1);
    EXPECT_EQ(count("connect_failed"), 0);
  }
  EXPECT_TRUE(log_.contains_prefix("ERROR - Database error during CLAIMS info retrieval: [08S01] "));
  EXPECT_TRUE(log_.contains_prefix("ERROR - Database error during check-in insertion: [08S01] "));
}

// A failure in the middle of the number and the record rolls the whole batch back on the server
// (XACT_ABORT): nothing is written, no number is spent, and the connection goes back to the pool
// with nothing open, so the next customer's check-in neither commits a half-done write nor waits
// for the lock.
TEST_F(PooledCheckin, AFailedWriteLeavesNothingOpenForTheNextUser) {
  struct Case {
    const char* name;
    std::function<void(PooledCheckin&)> arrange;
    QStringList shown;
    int records_added;
    int counter_after;  // the counter once the failing check-in is over
  };
  const Case cases[] = {
      {"counter update fails",
       [](PooledCheckin& t) {
         t.server_.add_fault(t.checkin_, "UPDATE pt_checkin_meta", "40001", "Transaction was deadlocked.", 1);
       },
       {kCheckinError}, 0, 2},
      {"the commit fails",
       [](PooledCheckin& t) { t.server_.add_fault(t.checkin_, "COMMIT", "40001", "Transaction was deadlocked.", 1); },
       {kCheckinError}, 0, 2},
      {"the commit fails after the record was inserted",
       // Armed by the record's own insert, so that it strikes at the batch's commit.
       [](PooledCheckin& t) {
         t.server_.exec(t.checkin_,
                        "CREATE TRIGGER arm_commit_fault AFTER INSERT ON patient_checkins BEGIN INSERT INTO "
                        "_standin_faults (pattern, sqlstate, message, remaining) VALUES ('COMMIT', '40001', "
                        "'Transaction was deadlocked.', 1); END;");
       },
       {kCheckinError}, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(check_in(), QStringList{kWelcome});
    server_.exec(checkin_, "UPDATE pt_checkin_meta SET checkin_count = 2");
    const int before = records();
    c.arrange(*this);
    server_.clear_events();

    EXPECT_EQ(check_in(), c.shown);
    EXPECT_EQ(count("rollback"), 0);  // the server rolled the batch back itself: no round trip for it
    EXPECT_EQ(records(), before + c.records_added);
    EXPECT_EQ(server_.query_value(checkin_, "SELECT checkin_count FROM pt_checkin_meta").toInt(), c.counter_after);
    server_.exec(checkin_, "DROP TRIGGER IF EXISTS arm_commit_fault");

    // The same pooled connections serve the next customer, with nothing left over on them.
    server_.clear_events();
    EXPECT_EQ(check_in(), QStringList{kWelcome});
    EXPECT_EQ(count("connect"), 0);
    EXPECT_EQ(records(), before + c.records_added + 1);
    EXPECT_EQ(server_.query_value(checkin_, "SELECT checkin_count FROM pt_checkin_meta").toInt(),
              c.counter_after + 1);
  }
}

}  // namespace
}  // namespace kiosk
