// kiosk-config check --connect, run as the real program against the stand-in: both start-up
// connections tried, each outcome reported, no password ever printed.
#include "support/standin_server.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kiosk {
namespace {

using testing::StandinDatabase;
using testing::StandinServer;

struct ToolRun {
  // Stays -1 when the tool hangs or crashes, so it can match neither the 0 nor the 1 a test
  // expects.
  int exit_code = -1;
  QString out;
  QString err;
};

class CheckConnectVerbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.isValid());
    // The semicolon here and the closing brace below are special characters in ODBC connection
    // strings, so a login succeeds only if the password arrives intact.
    server_.add_login(store_, QStringLiteral("kiosk-store"), QStringLiteral("store;secret"));
    server_.add_login(checkin_, QStringLiteral("kiosk-checkin"), QStringLiteral("checkin}secret"));
  }

  nlohmann::ordered_json plain_config() const {
    nlohmann::ordered_json config = {
        {"version", "2.0"},
        {"store_id", "12"},
        {"stores", {{"12", server_.config_section(store_)}}},
        {"checkin", server_.config_section(checkin_)},
        {"dialpad", {{"api_key", "dialpad-secret"}, {"from_number", 1}, {"user_id", 2}, {"sender_group_id", 3}}},
        {"default_language", "en"},
        {"client_timezone", "America/Chicago"},
        {"printer", {{"ip", "virtual"}, {"port", 0}}}};
    // Set after the sections are built, so these credentials replace any that config_section
    // supplied and match the logins added in SetUp.
    config["stores"]["12"]["user"] = "kiosk-store";
    config["stores"]["12"]["password"] = "store;secret";
    config["stores"]["12"]["store"] = "Elm";
    config["checkin"]["user"] = "kiosk-checkin";
    config["checkin"]["password"] = "checkin}secret";
    return config;
  }

  ToolRun run(const QStringList& args) {
    QProcess process;
    process.setWorkingDirectory(temp_.path());
    process.start(QStringLiteral(KIOSK_CONFIG_PROGRAM), args);
    ToolRun result;
    // On a timeout the child is killed and reaped before the QProcess is destroyed, and the
    // default result goes back to a test already marked as failed.
    if (!process.waitForFinished(60000)) {
      process.kill();
      process.waitForFinished();
      ADD_FAILURE() << "kiosk-config did not finish";
      return result;
    }
    result.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // Lines as the tool means them: a Windows console program ends each with CR LF.
    result.out = QString::fromUtf8(process.readAllStandardOutput()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.err = QString::fromUtf8(process.readAllStandardError()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return result;
  }

  // Seals `config` with a fresh key and runs check --connect on it.
  ToolRun check_connect(const nlohmann::ordered_json& config) {
    const QString plain = temp_.filePath(QStringLiteral("plain.json"));
    const QString sealed = temp_.filePath(QStringLiteral("encrypted_config.json"));
    QFile file(plain);
    // EXPECT rather than ASSERT, because a fatal gtest assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray::fromStdString(config.dump()));
    // Closing flushes the text to disk before the separate seal process reads it.
    file.close();
    const ToolRun genkey = run({QStringLiteral("genkey")});
    // The printed key ends in a line break, which must not become part of the argument.
    const QString key = genkey.out.trimmed();
    EXPECT_EQ(run({"seal", "--key", key, plain, sealed}).exit_code, 0);
    // With the plain file gone, check has only the sealed one to read.
    QFile::remove(plain);
    return run({"check", "--key", key, "--connect", sealed});
  }

  static void expect_no_secret(const ToolRun& run) {
    for (const char* secret : {"store;secret", "checkin}secret", "dialpad-secret"}) {
      EXPECT_FALSE(run.out.contains(QLatin1String(secret)) || run.err.contains(QLatin1String(secret))) << secret;
    }
  }

  QTemporaryDir temp_;
  StandinServer server_;
  // Declared after server_, since members are initialised in that order and both databases come
  // from it.
  StandinDatabase store_ = server_.add_store_database();
  StandinDatabase checkin_ = server_.add_checkin_database();
};

TEST_F(CheckConnectVerbTest, ReportsBothDatabasesConnected) {
  const ToolRun result = check_connect(plain_config());
  EXPECT_EQ(result.exit_code, 0) << result.out.toStdString() << result.err.toStdString();
  EXPECT_TRUE(result.out.contains(QLatin1String("Check-in database: connected\nStore database: connected\n")))
      << result.out.toStdString();
  expect_no_secret(result);
  const auto connects = server_.events("connect");
  ASSERT_EQ(connects.size(), 2u);
  // Pins the order too: check-in first, then store.
  EXPECT_EQ(connects[0]["user"].toString(), QStringLiteral("kiosk-checkin"));
  EXPECT_EQ(connects[1]["user"].toString(), QStringLiteral("kiosk-store"));
  EXPECT_EQ(server_.events("disconnect").size(), 2u);
}

TEST_F(CheckConnectVerbTest, ReportsEachFailureWithTheKiosksOwnLogLine) {
  nlohmann::ordered_json config = plain_config();
  // Two different faults in one run: the store is still tried after the check-in connection fails,
  // and SQLSTATE 08001 (no connection) is told apart from 28000 (login rejected).
  config["checkin"]["host"] = "unreachable-server";
  config["stores"]["12"]["password"] = "wrong;secret";
  const ToolRun result = check_connect(config);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_TRUE(result.out.contains(QLatin1String("Check-in database: NOT connected\nStore database: NOT connected\n")))
      << result.out.toStdString();
  EXPECT_TRUE(result.err.contains(QLatin1String("Check-in database connection error: [08001] "))) << result.err.toStdString();
  EXPECT_TRUE(result.err.contains(QLatin1String("Store database connection error: [28000] "))) << result.err.toStdString();
  // Checked separately, as expect_no_secret looks only for the passwords of the unchanged
  // configuration.
  EXPECT_FALSE(result.out.contains(QLatin1String("wrong;secret")) || result.err.contains(QLatin1String("wrong;secret")));
  expect_no_secret(result);
}

}  // namespace
}  // namespace kiosk
