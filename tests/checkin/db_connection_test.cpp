// Opening connections: the processor's get_db_connection and the start-up check of both
// databases, against the stand-in through unixODBC, with their log lines.
#include "checkin/checkin_processor.h"
#include "odbc/odbc.h"
#include "checkin/startup_connections.h"
#include "support/log_capture.h"
#include "support/standin_server.h"

#include <gtest/gtest.h>

#include <string>

namespace kiosk {
namespace {

using testing::LogCapture;
using testing::StandinDatabase;
using testing::StandinServer;

// The server comes first because the two databases are created from it by their initializers, and
// the constructor body then builds the configuration from both.
class DbConnectionTest : public ::testing::Test {
 protected:
  DbConnectionTest() {
    config_ = {{"checkin", server_.config_section(checkin_)},
               {"stores", {{"12", server_.config_section(store_)}}},
               {"store_id", "12"}};
  }
  // Runs after the test body, when its local connections are already destroyed, so a connection
  // still open here was leaked and fails the test.
  void TearDown() override { EXPECT_EQ(server_.open_connections(), 0); }

  // A processor for the configuration as it stands now.
  CheckInProcessor processor() const { return CheckInProcessor(config_, QStringLiteral("12")); }

  StandinServer server_;
  StandinDatabase store_ = server_.add_store_database();
  StandinDatabase checkin_ = server_.add_checkin_database();
  nlohmann::ordered_json config_;
};

TEST_F(DbConnectionTest, ProcessorConnectionLogsSuccessOrTheDiagnostic) {
  const CheckInProcessor p = processor();
  {
    // The block closes the connection and ends this log capture before the refused login gets a
    // capture of its own.
    LogCapture log;
    auto connection = p.get_db_connection(p.create_store_connection_string(QStringLiteral("12")));
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("INFO - Database connection successful")});
    EXPECT_EQ(server_.open_connections(), 1);
  }
  config_["stores"]["12"]["password"] = "not-the-password";
  // A new processor is built because the configuration has changed since the first one was made.
  const CheckInProcessor refused = processor();
  LogCapture log;
  // A refused login comes back as a null pointer, not as an exception.
  EXPECT_EQ(refused.get_db_connection(refused.create_store_connection_string(QStringLiteral("12"))), nullptr);
  ASSERT_EQ(log.lines().size(), 1);
  // The line is compared with the message the server itself recorded, so the diagnostic must
  // arrive whole, after its SQLSTATE 28000 for a failed authorization.
  EXPECT_EQ(log.lines().front(), QStringLiteral("ERROR - Database connection error: [28000] ") +
                                     server_.events("connect_failed").back()["message"].toString());
  EXPECT_TRUE(log.lines().front().contains(QLatin1String("Login failed for user 'kiosk'.")));
  // The configured password must not reach the log, even when it is the reason for the failure.
  EXPECT_FALSE(log.lines().front().contains(QLatin1String("not-the-password")));
}

TEST_F(DbConnectionTest, ValuesThatWouldChangeTheStringStillLogInAsThemselves) {
  // Unquoted, the first would end PWD at ';' and add a keyword; the others would break the
  // string's own braces or lose their blanks.
  const char* passwords[] = {"x;Trusted_Connection=yes", "p}w{d", " padded ", "{braced}"};
  for (const char* password : passwords) {
    SCOPED_TRACE(password);
    // Each password gets a user of its own, so a login left by an earlier pass cannot make a later
    // one succeed.
    const QString user = QStringLiteral("user-") + QString::number(qHash(QString::fromUtf8(password)));
    server_.add_login(store_, user, QString::fromUtf8(password));
    config_["stores"]["12"]["user"] = user.toStdString();
    config_["stores"]["12"]["password"] = password;
    const CheckInProcessor p = processor();
    // The returned connection is a temporary and closes at the end of this statement.
    EXPECT_NE(p.get_db_connection(p.create_store_connection_string(QStringLiteral("12"))), nullptr);
    EXPECT_NE(get_store_db_connection(config_), nullptr);
    // The last login must be under this pass's user, which shows that the password did not alter
    // the rest of the string.
    EXPECT_EQ(server_.events("connect").back()["user"].toString(), user);
  }
}

// Both connections are held in locals, so they are open at the same time when the server counts
// them.
TEST_F(DbConnectionTest, StartupCheckOpensBothAndKeepsThemOpenUnused) {
  LogCapture log;
  auto checkin = get_checkin_db_connection(config_);
  auto store = get_store_db_connection(config_);
  ASSERT_NE(checkin, nullptr);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(log.lines(), (QStringList{QStringLiteral("INFO - Check-in database connection successful"),
                                      QStringLiteral("INFO - Store database connection successful")}));
  EXPECT_EQ(server_.open_connections(), 2);
  const auto connects = server_.events("connect");
  // An assertion, not an expectation, because the next lines index into the list.
  ASSERT_EQ(connects.size(), 2u);
  EXPECT_EQ(connects[0]["database"].toString(), checkin_.database);
  EXPECT_EQ(connects[1]["database"].toString(), store_.database);
  // The check consists of the logins alone; no statement is run on either connection.
  EXPECT_TRUE(server_.events("execute").empty());
}

TEST_F(DbConnectionTest, StartupCheckNamesTheMissingKeyWithoutConnecting) {
  // The cases keep only a pointer to this text, so it has to stay alive through the loop. The id
  // of 2000 nested arrays is quoted up to its first 100 characters, then "...".
  const std::string deep_store_id_line = "ERROR - Missing key in store configuration: '" + std::string(100, '[') + "...'";
  struct Case {
    const char* label;
    std::function<void(nlohmann::ordered_json&)> change;
    const char* checkin_line;  // nullptr: connects
    const char* store_line;
  };
  // Each case breaks only one of the two halves, so the other must still connect and exactly one
  // of the two expected lines is set.
  const Case cases[] = {
      {"no checkin section", [](auto& c) { c.erase("checkin"); },
       "ERROR - Missing key in checkin configuration: 'checkin'", nullptr},
      {"checkin without host", [](auto& c) { c["checkin"].erase("host"); },
       "ERROR - Missing key in checkin configuration: 'host'", nullptr},
      {"checkin without password", [](auto& c) { c["checkin"].erase("password"); },
       "ERROR - Missing key in checkin configuration: 'password'", nullptr},
      {"no store_id", [](auto& c) { c.erase("store_id"); }, nullptr,
       "ERROR - Missing key in store configuration: 'store_id'"},
      {"no stores", [](auto& c) { c.erase("stores"); }, nullptr, "ERROR - Missing key in store configuration: 'stores'"},
      {"store id without entry", [](auto& c) { c["store_id"] = "99"; }, nullptr,
       "ERROR - Missing key in store configuration: '99'"},
      {"store entry without database", [](auto& c) { c["stores"]["12"].erase("database"); }, nullptr,
       "ERROR - Missing key in store configuration: 'database'"},
      {"a store id that is no text, quoted only in part",
       [](auto& c) { c["store_id"] = nlohmann::ordered_json::parse(std::string(2000, '[') + std::string(2000, ']')); },
       nullptr, deep_store_id_line.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Every case changes a copy, so one case's missing key does not carry over to the next.
    nlohmann::ordered_json config = config_;
    c.change(config);
    server_.clear_events();
    LogCapture log;
    // Only whether it opened is kept; the connection itself closes at once.
    const bool checkin_open = get_checkin_db_connection(config) != nullptr;
    const bool store_open = get_store_db_connection(config) != nullptr;
    EXPECT_EQ(checkin_open, c.checkin_line == nullptr);
    EXPECT_EQ(store_open, c.store_line == nullptr);
    EXPECT_EQ(log.contains(QString::fromUtf8(c.checkin_line ? c.checkin_line : c.store_line)), true)
        << log.lines().join(QLatin1Char('\n')).toStdString();
    // The single attempt belongs to the intact database. The other must stop at the missing key,
    // before it makes even a failed attempt.
    EXPECT_EQ(server_.events("connect").size() + server_.events("connect_failed").size(), 1u);
  }
}

TEST_F(DbConnectionTest, StartupCheckTriesTheStoreAfterTheCheckInDatabaseFailed) {
  // An unknown host fails to connect at all (08001), while the store's server answers but does not
  // have the named database (42000), so two kinds of failure are covered in one run.
  config_["checkin"]["host"] = "unreachable-server";
  config_["stores"]["12"]["database"] = "no-such-database";
  LogCapture log;
  EXPECT_EQ(get_checkin_db_connection(config_), nullptr);
  EXPECT_EQ(get_store_db_connection(config_), nullptr);
  const QStringList lines = log.lines();
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].startsWith(QLatin1String("ERROR - Check-in database connection error: [08001] ")))
      << lines[0].toStdString();
  EXPECT_TRUE(lines[1].startsWith(QLatin1String("ERROR - Store database connection error: [42000] ")))
      << lines[1].toStdString();
  EXPECT_TRUE(lines[1].contains(QLatin1String("Cannot open database \"no-such-database\"")));
  // In contrast to a missing key, both failures here are real attempts, and the first does not
  // keep the second from being made.
  EXPECT_EQ(server_.events("connect_failed").size(), 2u);
}

}  // namespace
}  // namespace kiosk
