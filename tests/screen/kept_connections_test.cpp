// The kiosk screen with the start-up check's connections handed over, against the stand-in: the
// first customer logs in nowhere, and the keep-alive, while nobody is served, finds a connection
// the server dropped and replaces it before the next customer comes.
#include "checkin/sql_statements.h"
#include "checkin/startup_connections.h"
#include "odbc/odbc.h"
#include "screen/kept_connections.h"

#include "support/capturing_printer.h"
#include "support/kiosk_under_test.h"
#include "support/modal_answerer.h"
#include "support/standin_server.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace kiosk {
namespace {

using testing::CapturingPrinter;
using testing::FlowWatchdog;
using testing::KioskUnderTest;
using testing::ModalAnswerer;
using testing::StandinDatabase;
using testing::StandinServer;

class KeptConnectionsTest : public ::testing::Test {
 protected:
  KeptConnectionsTest() {
    store_ = server_.add_store_database(QStringLiteral("store-kiosk"));
    checkin_ = server_.add_checkin_database(QStringLiteral("checkin-kiosk"));
    server_.exec(store_, "INSERT INTO PATIENT (PATIENTNO, FNAME, LNAME, DOB) VALUES "
                         "(1001, 'Ana', 'Diaz', '1985-03-07 00:00:00')");
    config_ = testing::kiosk_test_config();
    config_["stores"]["1"] = server_.config_section(store_);
    config_["stores"]["1"]["store"] = "Main Street Test";
    config_["checkin"] = server_.config_section(checkin_);
    config_["printer"] = {{"ip", printer_.ip().toStdString()}, {"port", printer_.port()}};
    // As the main window does: the start-up check, then the screen, then the hand-over.
    auto checkin_connection = get_checkin_db_connection(config_);
    auto store_connection = get_store_db_connection(config_);
    screen_ = std::make_unique<KioskUnderTest>(config_);
    (*screen_)->keep_database_connections(std::move(checkin_connection), std::move(store_connection));
  }

  // One check-in of patient 1001: scanned, confirmed, told.
  QStringList check_in() {
    FlowWatchdog watchdog;
    ModalAnswerer answerer;
    answerer.expect(QStringLiteral("Confirm Customer Information"), ModalAnswerer::click_button(QStringLiteral("Yes")));
    answerer.expect(QStringLiteral("Success"), ModalAnswerer::accept());
    screen_->scan(QStringLiteral("1-1001"));
    return answerer.seen_titles();
  }
  int count(const QString& kind) const { return static_cast<int>(server_.events(kind).size()); }

  StandinServer server_;
  CapturingPrinter printer_;
  StandinDatabase store_;
  StandinDatabase checkin_;
  nlohmann::ordered_json config_;
  std::unique_ptr<KioskUnderTest> screen_;
};

TEST_F(KeptConnectionsTest, TheStartupConnectionsServeTheFirstCustomer) {
  server_.clear_events();
  EXPECT_EQ(check_in(), (QStringList{"Confirm Customer Information", "Success"}));
  EXPECT_EQ(count("connect"), 0);
  EXPECT_EQ(count("disconnect"), 0);
  EXPECT_EQ(server_.open_connections(), 2);
  EXPECT_EQ((*screen_)->checkin_db_conn, nullptr);
  EXPECT_EQ((*screen_)->store_db_conn, nullptr);
}

TEST_F(KeptConnectionsTest, WhileIdleADroppedConnectionIsReplacedBeforeTheNextCustomer) {
  KeptConnections& kept = *(*screen_)->kept_connections;
  server_.restart_server(QStringLiteral("store-kiosk"));
  server_.clear_events();
  kept.set_interval_ms(20);
  // The keep-alive runs on its own while the home page idles: it probes and logs in afresh.
  QElapsedTimer waited;
  waited.start();
  while (count("connect") == 0 && waited.elapsed() < 10000) QTest::qWait(20);
  kept.set_interval_ms(KeptConnections::kDefaultIntervalMs);
  kept.wait_for_refresh();
  EXPECT_EQ(count("connect"), 1);
  EXPECT_GE(static_cast<int>(server_.executed_texts().count(QString(sql::kKeepAlive))), 1);

  server_.clear_events();
  EXPECT_EQ(check_in(), (QStringList{"Confirm Customer Information", "Success"}));
  EXPECT_EQ(count("connect"), 0);
}

}  // namespace
}  // namespace kiosk
