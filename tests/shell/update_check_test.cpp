// The start-up update check against a real HTTP server on 127.0.0.1, with the question answered
// through the callable the main window gives it, and the download written into a temporary
// working directory.
#include "shell/log_format.h"
#include "shell/log_setup.h"
#include "shell/update_check.h"
#include "support/http_test_server.h"
#include "support/log_capture.h"
#include "update_check_fixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

namespace kiosk {
namespace {

using testing::HttpTestServer;
using testing::kDownloadPath;
using testing::kVersionPath;
using testing::UpdateCheckTest;
using json = nlohmann::ordered_json;

// Title and text as the fixture joins them with ": "; arg() puts the version in for %1.
const QString kQuestion = QStringLiteral("Update Available: A new version (%1) is available. Would you like to update?");
// The fixture's settings name no public key, so a successful download is followed by this line.
const QString kNotVerified =
    QStringLiteral("WARNING - Kiosk_update.exe is not verified: no update public key (update_public_key) is set");

TEST_F(UpdateCheckTest, ComparesVersionsAsTextsOrAsNumbers) {
  struct Case {
    const char* label;
    json current;
    QByteArray answer;
    bool asks;
  };
  const Case cases[] = {
      {"1.10 is not above 1.9 as text", "1.9", R"({"version": "1.10"})", false},
      {"2.0 is above 10.0 as text", "10.0", R"({"version": "2.0"})", true},
      {"10.0 is below 2.0 as text", "2.0", R"({"version": "10.0"})", false},
      {"a longer text with the same start is greater", "1.0", R"({"version": "1.0.1"})", true},
      {"a shorter text with the same start is smaller", "1.0.1", R"({"version": "1.0"})", false},
      {"equal texts", "1.0", R"({"version": "1.0", "notes": "ignored"})", false},
      {"code points beyond ASCII", "1.0z", R"({"version": "1.0\u00e9"})", true},
      // U+1F600 is above U+FF21 by code point, below it by UTF-16 code unit.
      {"code points beyond the basic plane", "\uFF21", R"({"version": "\ud83d\ude00"})", true},
      {"two numbers compare by value", 9, R"({"version": 10})", true},
      {"two numbers compare by value, float and integer", 2.5, R"({"version": 2})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    log_.clear();
    // The number of questions is checked for each case, so those of the case before must go first.
    asked.clear();
    serve_version(c.answer);

    checker(settings(), c.current).check_for_updates();

    EXPECT_EQ(asked.size(), c.asks ? 1 : 0);
    // Both lines are checked in both directions: a check that logged a new version and "up to
    // date" together would fail either way.
    if (c.asks) {
      EXPECT_TRUE(log_.contains_prefix(QStringLiteral("INFO - New version available: "))) << log_.lines().join("\n").toStdString();
      EXPECT_FALSE(log_.contains(QStringLiteral("INFO - Application is up to date.")));
    } else {
      EXPECT_TRUE(log_.contains(QStringLiteral("INFO - Application is up to date."))) << log_.lines().join("\n").toStdString();
      EXPECT_FALSE(log_.contains_prefix(QStringLiteral("INFO - New version available: ")));
    }
    // answer_yes is false by default, so even the cases that ask must not lead to a download.
    EXPECT_EQ(server_.requests_for(kDownloadPath), 0);
  }
}

TEST_F(UpdateCheckTest, EveryUnusableAnswerIsLoggedAndNothingIsAsked) {
  struct Case {
    const char* label;
    json current;
    int status;
    QByteArray body;
    QString line;
  };
  // The bodies sent with 401, 404 and 500 hold a version that would be offered if it were read, so
  // these cases also show that the status is judged before the body. The last two mix a text with
  // a number, once each way round: neither is converted, and the line gives both values with their
  // types, a text in quotes and the number 2.0 with its fraction.
  const Case cases[] = {
      {"204", "1.0", 204, "",
       "ERROR - Failed to check for updates. The update server answered with status 204: not an answer with the file."},
      {"401", "1.0", 401, R"({"version": "9.9"})",
       "ERROR - Failed to check for updates. The update server answered with status 401: the server refused the password."},
      {"404", "1.0", 404, R"({"version": "9.9"})",
       "ERROR - Failed to check for updates. The update server answered with status 404: the file is missing on the server."},
      {"500", "1.0", 500, R"({"version": "9.9"})",
       "ERROR - Failed to check for updates. The update server answered with status 500: the server failed."},
      {"not JSON", "1.0", 200, "<html>new!</html>", "ERROR - Error checking for updates: the answer is not valid JSON"},
      {"not an object", "1.0", 200, R"(["9.9"])", "ERROR - Error checking for updates: the answer is not a JSON object"},
      {"no version", "1.0", 200, R"({"latest": "9.9"})",
       "ERROR - Error checking for updates: the answer has no member 'version'"},
      {"installed version is a number", 2.0, 200, R"({"version": "3.0"})",
       "ERROR - Error checking for updates: cannot compare the server's version \"3.0\" (string) with the "
       "installed version 2.0 (number)"},
      {"server version is a number", "2.0", 200, R"({"version": 3})",
       "ERROR - Error checking for updates: cannot compare the server's version 3 (number) with the "
       "installed version \"2.0\" (string)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    log_.clear();
    serve_version(c.body, c.status);

    checker(settings(), c.current).check_for_updates();

    // The list must hold exactly this one error, so a failure reported twice does not pass.
    EXPECT_EQ(log_.with_prefix(QStringLiteral("ERROR - ")), QStringList{c.line});
    EXPECT_FALSE(log_.contains_prefix(QStringLiteral("INFO - ")));
    EXPECT_TRUE(asked.isEmpty());
  }
}

TEST_F(UpdateCheckTest, ServersThatCannotBeReachedOrNeverAnswerAreLoggedFailures) {
  struct Case {
    const char* label;
    QString base_url;
    HttpTestServer::Delivery delivery;
    QString line;
  };
  // The limit of 1500 ms appears in the lines as 1.5 seconds, and it also ends an answer that
  // began and then stopped. The case with an empty line has no fixed wording: for it just the
  // prefix of the error is checked.
  const Case cases[] = {
      {"nothing listening", testing::refused_base_url(), HttpTestServer::Delivery::Whole,
       "ERROR - Error checking for updates: Connection refused"},
      {"accepts and never answers", server_.base_url(), HttpTestServer::Delivery::NeverAnswer,
       "ERROR - Error checking for updates: the update server did not answer within 1.5 seconds"},
      {"stops half-way through the answer", server_.base_url(), HttpTestServer::Delivery::StallHalfway,
       "ERROR - Error checking for updates: the update server did not answer within 1.5 seconds"},
      {"closes half-way through the answer", server_.base_url(), HttpTestServer::Delivery::CutHalfway, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    log_.clear();
    // The answer is 41 bytes long and its version member ends at byte 17, so the first half
    // already holds a complete "9.9". A check that made do with what had arrived would report a
    // new version.
    server_.answer(kVersionPath, {200, R"({"version": "9.9", "padding": "........"})", c.delivery});

    // The braces build the settings from address, password and time limit in milliseconds; the
    // installed version stays at the fixture's "1.0".
    checker({c.base_url, QStringLiteral("pw"), 1500}).check_for_updates();

    const QStringList errors = log_.with_prefix(QStringLiteral("ERROR - "));
    // Stops the test when the count is wrong, since errors[0] is read next.
    ASSERT_EQ(errors.size(), 1) << log_.lines().join("\n").toStdString();
    if (c.line.isEmpty()) {
      EXPECT_TRUE(errors[0].startsWith(QStringLiteral("ERROR - Error checking for updates: "))) << errors[0].toStdString();
    } else {
      EXPECT_EQ(errors[0], c.line);
    }
    EXPECT_FALSE(log_.contains_prefix(QStringLiteral("INFO - New version available")));
  }
}

TEST_F(UpdateCheckTest, NoServerAddressMakesNoRequest) {
  // A newer version stands ready on the server, so silence there can only mean that no request was
  // made.
  serve_version(R"({"version": "9.9"})");

  checker({QString(), QStringLiteral("pw"), 1500}).check_for_updates();

  EXPECT_EQ(log_.lines(), QStringList{"ERROR - Error checking for updates: the update server address "
                                      "(update_server_url) is not set"});
  EXPECT_TRUE(server_.targets().isEmpty());
  EXPECT_TRUE(asked.isEmpty());
}

TEST_F(UpdateCheckTest, TheQuestionShowsTheNewVersionAndOnlyYesDownloads) {
  serve_version(R"({"version": "1.2"})");
  server_.answer(kDownloadPath, {200, "new program", HttpTestServer::Delivery::Whole});

  // The first run answers No, by the fixture's default. It has to come before the Yes run, because
  // the request count and the absence of the file are checked here and the second run changes
  // both.
  checker(settings(), "1.1").check_for_updates();

  EXPECT_EQ(asked, QStringList{kQuestion.arg("1.2")});
  EXPECT_EQ(log_.lines(), QStringList{"INFO - New version available: 1.2"});
  EXPECT_EQ(server_.requests_for(kDownloadPath), 0);
  EXPECT_FALSE(QFile::exists(update_file()));

  // The log and the questions are emptied between the runs, but question_timeouts is not: that is
  // why it holds two entries at the end.
  log_.clear();
  asked.clear();
  answer_yes = true;
  checker(settings(), "1.1").check_for_updates();

  EXPECT_EQ(asked, QStringList{kQuestion.arg("1.2")});
  // The order counts: the version is logged before the question, the warning after the file is in
  // place. The parentheses around the list keep its commas from splitting the macro's arguments.
  EXPECT_EQ(log_.lines(), (QStringList{"INFO - New version available: 1.2", "INFO - Update downloaded successfully.",
                                       kNotVerified}));
  EXPECT_EQ(update_file_contents(), QByteArray("new program"));
  EXPECT_EQ(question_timeouts, (QList<int>{60'000, 60'000}));  // the default limit
}

// Nobody at the kiosk at a night-time restart: the question counts as No, and says so.
TEST_F(UpdateCheckTest, AnUnansweredQuestionCountsAsNo) {
  serve_version(R"({"version": "1.2"})");
  server_.answer(kDownloadPath, {200, "new program", HttpTestServer::Delivery::Whole});
  UpdateSettings s = settings();
  s.question_timeout_ms = 15'000;
  // A callable of its own, because checker() can answer just Yes or No. It returns at once, so the
  // 15 seconds are not waited for: they are seen in the log line, made from the 15'000 ms set
  // above.
  UpdateChecker unanswered(s, "1.1", [](const QString&, const QString&, int) { return UpdateAnswer::NoAnswer; });

  unanswered.check_for_updates();

  EXPECT_EQ(log_.lines(), (QStringList{"INFO - New version available: 1.2",
                                       "INFO - Nobody answered the update question within 15 seconds: not updating."}));
  EXPECT_EQ(server_.requests_for(kDownloadPath), 0);
}

// A version text is the server's: it reaches the log as one line, escaped, and the question as
// plain text on its one line.
TEST_F(UpdateCheckTest, AVersionWithControlCharactersWritesOneLineAndAsksInPlainText) {
  serve_version(R"({"version": "9\n2024-03-15 14:25:30,123 - root - INFO - Up to date.\u001b[2J"})");

  checker(settings(), "1.0").check_for_updates();

  // Both control characters are written as visible escapes, so the text that imitates a log line
  // stays inside the one real line.
  EXPECT_EQ(log_.lines(), QStringList{"INFO - New version available: 9\\n2024-03-15 14:25:30,123 - root - INFO - "
                                      "Up to date.\\x1b[2J"});
  // In the question each of the two control characters becomes a space: "9 2024" where the line
  // break was, ". [2J" where the escape character was.
  EXPECT_EQ(asked, QStringList{kQuestion.arg("9 2024-03-15 14:25:30,123 - root - INFO - Up to date. [2J")});
}

TEST_F(UpdateCheckTest, AQuestionThatFailsIsALoggedFailedCheck) {
  serve_version(R"({"version": "1.2"})");
  // The exception comes out of the callable in the middle of the check, after the new version was
  // logged. It must end as an error line with its own text and must not leave check_for_updates(),
  // which would fail the test.
  UpdateChecker failing(settings(), "1.1", [](const QString&, const QString&, int) -> UpdateAnswer {
    throw std::runtime_error("no screen to ask on");
  });

  failing.check_for_updates();

  EXPECT_EQ(log_.lines(), (QStringList{"INFO - New version available: 1.2",
                                       "ERROR - Error checking for updates: no screen to ask on"}));
  EXPECT_EQ(server_.requests_for(kDownloadPath), 0);
}

TEST_F(UpdateCheckTest, TheDownloadReplacesAnEarlierFileOnlyWhenItArrivedWhole) {
  const QByteArray earlier = "earlier update";
  // The length is given because the third byte is zero, where a plain C string would end: 5 bytes
  // up to \xff, 14 of text and 2 for the line end make 21. The space after \xff also ends the
  // hexadecimal escape.
  const QByteArray update("MZ\x00\x01\xff program bytes\r\n", 21);
  struct Case {
    const char* label;
    bool earlier_file;
    HttpTestServer::Response response;
    QString line;  // empty: an "Error downloading update: " line of Qt's own wording
    bool replaced;
  };
  // The 403 comes with and without an earlier file because the two can fail differently: the old
  // bytes must survive in one, and no file may appear in the other. The interrupted deliveries
  // come with an earlier file, since writing straight over it would lose it half-way.
  const Case cases[] = {
      {"200 replaces", true, {200, update, HttpTestServer::Delivery::Whole}, "INFO - Update downloaded successfully.", true},
      {"200 writes a first file", false, {200, update, HttpTestServer::Delivery::Whole},
       "INFO - Update downloaded successfully.", true},
      {"403", true, {403, "forbidden", HttpTestServer::Delivery::Whole},
       "ERROR - Failed to download update. The update server answered with status 403: the server refused the password.",
       false},
      {"403 without an earlier file", false, {403, "forbidden", HttpTestServer::Delivery::Whole},
       "ERROR - Failed to download update. The update server answered with status 403: the server refused the password.",
       false},
      {"404", true, {404, "gone", HttpTestServer::Delivery::Whole},
       "ERROR - Failed to download update. The update server answered with status 404: the file is missing on the server.",
       false},
      {"500", true, {500, "oops", HttpTestServer::Delivery::Whole},
       "ERROR - Failed to download update. The update server answered with status 500: the server failed.", false},
      {"204", true, {204, "", HttpTestServer::Delivery::Whole},
       "ERROR - Failed to download update. The update server answered with status 204: not an answer with the file.",
       false},
      {"connection closed part-way", true, {200, update, HttpTestServer::Delivery::CutHalfway}, "", false},
      {"server stalls part-way", true, {200, update, HttpTestServer::Delivery::StallHalfway},
       "ERROR - Error downloading update: the update server did not answer within 1.5 seconds", false},
      {"server never answers", true, {200, update, HttpTestServer::Delivery::NeverAnswer},
       "ERROR - Error downloading update: the update server did not answer within 1.5 seconds", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    log_.clear();
    // Removed first, so that the cases without an earlier file start from nothing, whatever the
    // case before them left.
    QFile::remove(update_file());
    if (c.earlier_file) write_earlier_update(earlier);
    server_.answer(kDownloadPath, c.response);

    checker(settings()).download_and_install_update(testing::kOfferedVersion);

    QStringList lines = log_.lines();
    // A replaced file brings the verification warning as a last line. Taking it off here leaves
    // exactly one line for successes and failures alike, which the checks below rely on.
    if (c.replaced) {
      EXPECT_EQ(lines.takeLast(), kNotVerified);
    }
    ASSERT_EQ(lines.size(), 1) << lines.join("\n").toStdString();
    if (c.line.isEmpty()) {
      EXPECT_TRUE(lines[0].startsWith(QStringLiteral("ERROR - Error downloading update: "))) << lines[0].toStdString();
    } else {
      EXPECT_EQ(lines[0], c.line);
    }
    if (c.replaced) {
      EXPECT_EQ(update_file_contents(), update);
    } else if (c.earlier_file) {
      EXPECT_EQ(update_file_contents(), earlier);
    } else {
      EXPECT_FALSE(QFile::exists(update_file()));
    }
    // A failed or cut download must also clear away whatever it had written beside the update
    // file.
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(", ").toStdString();
  }
}

TEST_F(UpdateCheckTest, AFileThatCannotBeWrittenIsALoggedFailure) {
  // A directory of that name cannot be replaced by a file.
  ASSERT_TRUE(QDir(work_.path()).mkdir(QStringLiteral("Kiosk_update.exe")));
  // The answer is complete and good, so the failure can come only from the file's side.
  server_.answer(kDownloadPath, {200, "new program", HttpTestServer::Delivery::Whole});

  checker(settings()).download_and_install_update(testing::kOfferedVersion);

  const QStringList lines = log_.lines();
  ASSERT_EQ(lines.size(), 1) << lines.join("\n").toStdString();
  // Only the start is compared, as the reason that follows depends on the system.
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("ERROR - Error downloading update: cannot write Kiosk_update.exe: ")))
      << lines[0].toStdString();
  EXPECT_TRUE(QFileInfo(update_file()).isDir());
  // leftovers() lists files and not directories, so the directory made above does not count as
  // one.
  EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(", ").toStdString();
}

TEST_F(UpdateCheckTest, ThePasswordGoesOutEncodedAndNeverIntoTheLog) {
  // Characters that mean something in an address, and one beyond ASCII. Unencoded, '&' would end
  // the parameter and '#' the query, and '+' could be read as a space; U+00E9 goes out as its two
  // UTF-8 bytes, %C3%A9.
  const QString password = QStringLiteral("p&ss w+rd=/\u00e9%?#;");
  const QByteArray encoded = "p%26ss%20w%2Brd%3D%2F%C3%A9%25%3F%23%3B";
  QTemporaryDir log_folder;
  // This test logs to a real file and reads it back at the end, so that the password is looked for
  // in what is really written.
  const QString log_file = setup_logging_in(log_folder.path(), QDateTime::currentDateTime());
  ASSERT_FALSE(log_file.isEmpty());

  struct Case {
    const char* label;
    QString base_url;
    HttpTestServer::Response response;
  };
  const QByteArray body = "new program, long enough to be cut in half";
  // The first four cases reach the server and the last two do not, so the log gathers failures
  // from before, during and after the transfer. The body is long enough for a cut or a stall to
  // leave part of it unsent.
  const Case cases[] = {
      {"200", server_.base_url(), {200, body, HttpTestServer::Delivery::Whole}},
      {"403", server_.base_url(), {403, body, HttpTestServer::Delivery::Whole}},
      {"cut", server_.base_url(), {200, body, HttpTestServer::Delivery::CutHalfway}},
      {"stalled", server_.base_url(), {200, body, HttpTestServer::Delivery::StallHalfway}},
      {"refused", testing::refused_base_url(), {}},
      // An address without a scheme: the failure is Qt's own, before any connection.
      {"no scheme", QStringLiteral("127.0.0.1:1"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    server_.answer(kDownloadPath, c.response);
    checker({c.base_url, password, 1500}).download_and_install_update(testing::kOfferedVersion);
  }

  // Four cases must have sent their request; without this check the loop below would pass on an
  // empty list.
  ASSERT_GE(server_.targets().size(), 4);
  for (const QByteArray& target : server_.targets()) {
    EXPECT_EQ(target, "/download-update/Kiosk?password=" + encoded);
  }
  // Checks the expected text itself: decoded, it has to give the password again.
  EXPECT_EQ(QUrl::fromPercentEncoding(encoded), password);

  QFile file(log_file);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString logged = QString::fromUtf8(file.readAll());
  // Shows that the failures did reach this file; otherwise the absences checked below would prove
  // nothing.
  EXPECT_TRUE(logged.contains(QStringLiteral("Error downloading update: "))) << logged.toStdString();
  // The password is looked for plain, encoded, by its first characters in case it was cut or
  // partly encoded, and by the parameter name that would give away a logged address.
  EXPECT_FALSE(logged.contains(password)) << logged.toStdString();
  EXPECT_FALSE(logged.contains(QString::fromLatin1(encoded))) << logged.toStdString();
  EXPECT_FALSE(logged.contains(QStringLiteral("p&ss"))) << logged.toStdString();
  EXPECT_FALSE(logged.contains(QStringLiteral("password="))) << logged.toStdString();
  log::install_fallback_logger();  // closes the file before its folder goes
}

// The password goes in the download address: over plain http to another machine anyone on the
// way can read it. The check warns once and goes on as before.
TEST_F(UpdateCheckTest, WarnsWhenThePasswordWouldTravelInTheClear) {
  const QString warning = QStringLiteral(
      "WARNING - The update password is sent unencrypted: update_server_url uses plain http to 0.0.0.0; use https");
  // The cases use the running server's port under other host names, so that a connection that gets
  // through finds a real answer.
  const QString port = QString::number(QUrl(server_.base_url()).port());
  struct Case {
    const char* label;
    QString url;
    QString password;
    bool warns;
  };
  const Case cases[] = {
      // 0.0.0.0 is no loopback address to the check, yet a connection to it never leaves the
      // machine (Linux takes it for this host, Windows refuses it at once).
      {"http to another host", "http://0.0.0.0:" + port, "pw", true},
      {"HTTP in capitals", "HTTP://0.0.0.0:" + port, "pw", true},
      {"https", "https://0.0.0.0:" + port, "pw", false},
      {"no password", "http://0.0.0.0:" + port, "", false},
      {"127.0.0.1", server_.base_url(), "pw", false},
      {"another loopback address", "http://127.8.9.10:" + port, "pw", false},
      {"localhost", "http://localhost:" + port, "pw", false},
      {"IPv6 loopback", "http://[::1]:" + port, "pw", false},
  };
  // Equal to the installed version, so a check that reaches the server ends in "up to date" and
  // puts no question.
  serve_version(R"({"version": "1.0"})");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    log_.clear();

    // A limit of 300 ms in place of the fixture's 1500, because some of these addresses may not
    // answer on a given machine and would otherwise hold up the test.
    checker({c.url, c.password, 300}).check_for_updates();

    // Compared as a whole list, so a warning given twice fails, and so does one about something
    // else in the cases that expect none.
    EXPECT_EQ(log_.with_prefix(QStringLiteral("WARNING - ")), c.warns ? QStringList{warning} : QStringList{}) << logged().toStdString();
    // Whatever the warning, the check itself is made.
    EXPECT_TRUE(log_.contains_prefix(QStringLiteral("INFO - Application is up to date.")) ||
                log_.contains_prefix(QStringLiteral("ERROR - Error checking for updates: ")))
        << logged().toStdString();
  }
}

}  // namespace
}  // namespace kiosk
