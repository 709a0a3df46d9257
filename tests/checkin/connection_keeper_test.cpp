// The connection keeper against the SQL Server stand-in: a kept connection serves the next
// operation without a login, goes back after it, survives a failed statement, and a dead one is
// replaced by the refresh (a fresh login off the customer's path) before the next customer.
#include "checkin/checkin_processor.h"
#include "checkin/checkin_recording.h"
#include "checkin/connection_keeper.h"
#include "checkin/patient.h"
#include "checkin/patient_lookups.h"
#include "checkin/sql_statements.h"
#include "odbc/odbc.h"

#include "support/log_capture.h"
#include "support/standin_server.h"

#include <QDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kiosk {
namespace {

using testing::LogCapture;
using testing::StandinDatabase;
using testing::StandinServer;

const QString kStore = QStringLiteral("7");

class ConnectionKeeperTest : public ::testing::Test {
 public:  // the cases below break the connections through the fixture
  ConnectionKeeperTest() {
    store_ = server_.add_store_database(QStringLiteral("store-kept"));
    checkin_ = server_.add_checkin_database(QStringLiteral("checkin-kept"));
    other_store_ = server_.add_store_database(QStringLiteral("store-other"));
    config_["checkin"] = server_.config_section(checkin_);
    config_["stores"][kStore.toStdString()] = server_.config_section(store_);
    config_["stores"]["8"] = server_.config_section(other_store_);
    config_["store_id"] = kStore.toStdString();
    server_.exec(store_, "INSERT INTO PATIENT (PATIENTNO, FNAME, LNAME, DOB) VALUES "
                         "(12345, 'Ana', 'Diaz', '1985-03-07 00:00:00')");
    processor_ = std::make_unique<CheckInProcessor>(config_, kStore);
    keeper_ = std::make_shared<ConnectionKeeper>(OdbcTimeLimits{5, 10});
    store_string_ = processor_->create_store_connection_string(kStore);
    checkin_string_ = processor_->create_checkin_connection_string();
    // As the start-up check hands its connections over.
    keeper_->keep(store_string_, OdbcConnection::connect(store_string_, {}, OdbcCommit::each_statement));
    keeper_->keep(checkin_string_, OdbcConnection::connect(checkin_string_, {}, OdbcCommit::each_statement));
    processor_->use_connection_keeper(keeper_);
    server_.clear_events();
  }

  int count(const QString& kind) const { return static_cast<int>(server_.events(kind).size()); }
  bool finds_ana() const { return verify_patient_by_number(*processor_, kStore, QStringLiteral("12345")).is_found(); }

  StandinServer server_;
  LogCapture log_;
  StandinDatabase store_;
  StandinDatabase checkin_;
  StandinDatabase other_store_;
  CheckInProcessor::Config config_;
  std::unique_ptr<CheckInProcessor> processor_;
  std::shared_ptr<ConnectionKeeper> keeper_;
  QString store_string_;
  QString checkin_string_;
};

TEST_F(ConnectionKeeperTest, KeptConnectionsServeTheCustomerWithoutALogin) {
  EXPECT_TRUE(finds_ana());
  const CheckinOutcome outcome =
      process_checkin(*processor_, Patient::new_customer("Ana", "Diaz", "03/07/1985", "5551234567"), kStore);
  EXPECT_TRUE(outcome.recorded());
  EXPECT_EQ(outcome.record.checkin_number, std::optional<std::int64_t>(2));

  EXPECT_EQ(count("connect"), 0);
  EXPECT_EQ(count("disconnect"), 0);
  EXPECT_EQ(keeper_->idle(store_string_), 1u);
  EXPECT_EQ(keeper_->idle(checkin_string_), 1u);
  EXPECT_EQ(server_.open_connections(), 2);
}

TEST_F(ConnectionKeeperTest, AFailedStatementLeavesTheConnectionKeptAndUsable) {
  server_.add_fault(store_, "FROM PATIENT", "40001", "Transaction was deadlocked.", 1);
  EXPECT_FALSE(finds_ana());
  EXPECT_TRUE(finds_ana());
  EXPECT_EQ(count("connect"), 0);
  EXPECT_EQ(count("rollback"), 0);
}

TEST_F(ConnectionKeeperTest, ADatabaseItDoesNotKeepIsClosedAfterUse) {
  EXPECT_FALSE(verify_patient_by_number(*processor_, QStringLiteral("8"), QStringLiteral("12345")).is_found());
  EXPECT_EQ(count("connect"), 1);
  EXPECT_EQ(count("disconnect"), 1);
  EXPECT_EQ(server_.open_connections(), 2);
}

// A connection the server dropped, or one that no longer answers, is replaced by the refresh, so
// that the next customer logs in nowhere; a refresh of live connections costs one round trip each.
TEST_F(ConnectionKeeperTest, TheRefreshReplacesADeadConnectionBeforeTheNextCustomer) {
  struct Case {
    const char* name;
    std::function<void(ConnectionKeeperTest&)> break_it;
    int logins;  // the refresh's own
  };
  const Case cases[] = {
      {"alive", [](ConnectionKeeperTest&) {}, 0},
      {"store server restarted", [](ConnectionKeeperTest& t) { t.server_.restart_server("store-kept"); }, 1},
      {"link lost under the probe",
       [](ConnectionKeeperTest& t) {
         t.server_.add_fault(t.store_, QString(sql::kKeepAlive), "08S01", "Communication link failure", 1);
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.break_it(*this);
    server_.clear_events();
    EXPECT_EQ(keeper_->refresh(), QStringList());  // a dropped connection that logs in again is no loss
    EXPECT_EQ(count("connect"), c.logins);
    EXPECT_EQ(keeper_->idle(store_string_), 1u);
    EXPECT_EQ(keeper_->idle(checkin_string_), 1u);

    server_.clear_events();
    EXPECT_TRUE(finds_ana());
    EXPECT_EQ(count("connect"), 0);
  }
  EXPECT_TRUE(log_.contains_prefix("WARNING - A kept database connection did not answer and is replaced: [08S01] "));
}

// A server that has gone answers neither the probe nor the fresh login after it: the refresh
// reports that database alone, with the logged diagnostic, and keeps trying it the next time; the
// other database's connection stays kept.
TEST_F(ConnectionKeeperTest, TheRefreshReportsADatabaseThatAnswersNoLogin) {
  const QString host_folder = server_.root() + QStringLiteral("/store-kept");
  ASSERT_TRUE(QDir().rename(host_folder, host_folder + QStringLiteral(".down")));
  const QStringList unanswered = keeper_->refresh();
  ASSERT_EQ(unanswered.size(), 1) << unanswered.join('\n').toStdString();
  EXPECT_TRUE(unanswered.front().startsWith(QStringLiteral("Database connection error: [08001] ")))
      << unanswered.front().toStdString();
  EXPECT_TRUE(log_.contains_prefix("ERROR - " + unanswered.front()));
  EXPECT_EQ(keeper_->idle(store_string_), 0u);
  EXPECT_EQ(keeper_->idle(checkin_string_), 1u);
  EXPECT_EQ(keeper_->refresh().size(), 1);

  ASSERT_TRUE(QDir().rename(host_folder + QStringLiteral(".down"), host_folder));
  EXPECT_EQ(keeper_->refresh(), QStringList());
  EXPECT_EQ(keeper_->idle(store_string_), 1u);
  server_.clear_events();
  EXPECT_TRUE(finds_ana());
  EXPECT_EQ(count("connect"), 0);
}

// A connection found dead when a customer comes (the refresh has not run since) is dropped and
// the customer's operation logs in itself; the keeper keeps the new one.
TEST_F(ConnectionKeeperTest, AConnectionFoundDeadAtTheLoanIsReplacedByTheCustomersOwnLogin) {
  server_.restart_server("store-kept");
  EXPECT_TRUE(finds_ana());
  EXPECT_EQ(count("connect"), 1);
  server_.clear_events();
  EXPECT_TRUE(finds_ana());
  EXPECT_EQ(count("connect"), 0);
}

}  // namespace
}  // namespace kiosk
