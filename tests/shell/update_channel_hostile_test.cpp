// The update check against a hostile server on 127.0.0.1: answers nested, huge, endless, cut
// short or sent elsewhere. Each ends in its log line, with no question, no file (an earlier one
// left as it was, no temporary piece), bounded memory, and the check returning to start-up.
#include "shell/update_check.h"
#include "support/http_test_server.h"
#include "support/resident_memory.h"
#include "update_check_fixture.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

namespace kiosk {
namespace {

using testing::HttpTestServer;
using testing::kDownloadPath;
using testing::kVersionPath;
using testing::PeakResidentGrowth;
using testing::UpdateCheckTest;
using Delivery = HttpTestServer::Delivery;

constexpr qint64 kMiB = 1024 * 1024;
// Far below what holding any of these bodies whole would take, far above the kiosk's buffers.
constexpr qint64 kMostGrowth = 24 * kMiB;

const QString kCheckError = QStringLiteral("ERROR - Error checking for updates: ");
const QString kDownloadError = QStringLiteral("ERROR - Error downloading update: ");
// The closing "..." makes is_line() compare just what stands before it, up to the bracket, because
// the number of bytes that arrived before the cut can differ between runs.
const QString kCut = QStringLiteral("the update arrived incomplete, the answer was cut (...");

// The object around the arrays is a level too, so the answer is depth + 1 levels deep:
// nested_version(31) has 32 levels and is still parsed, nested_version(30'000) is refused.
QByteArray nested_version(int depth) {
  return "{\"version\": " + QByteArray(depth, '[') + QByteArray(depth, ']') + "}";
}

// The text goes in without escaping, so it must hold no quote or backslash; the callers pass
// digits and dots.
QByteArray version_answer(const QByteArray& version) { return "{\"version\": \"" + version + "\"}"; }

// bytes() may hold no value; then there is nothing to compare and the check passes. The message
// divides in whole MiB, so a growth of 24.5 MiB fails a bound of 24 MiB but is printed as 24.
void expect_growth_below(const PeakResidentGrowth& growth, qint64 most) {
  if (const std::optional<qint64> bytes = growth.bytes()) {
    EXPECT_LT(*bytes, most) << "resident memory grew by " << *bytes / kMiB << " MiB";
  }
}

// Where a case carries a readable version it is 9.9 or a run of nines, above the installed "1.0".
// An answer accepted by mistake would therefore show up as a question, not pass as "up to date".
TEST_F(UpdateCheckTest, HostileVersionAnswersAreLoggedAndNothingIsAsked) {
  struct Case {
    const char* label;
    HttpTestServer::Response response;
    QString line;
  };
  // The fifth value of a response is the length of a body the server generates: 64 MiB here, so
  // keeping it whole would break the bound of kMostGrowth. The padded answer is 18 + 65,536 bytes
  // of valid JSON and fails for its size alone, while 60,000 '<' stay under 64 KiB and get as far
  // as the parser. A quoted value is cut after 100 characters: 65 nines with their quotes make 67
  // and appear whole, of 5000 the opening quote and 99 nines remain.
  const Case cases[] = {
      {"nested 30000 deep", {200, nested_version(30'000)}, kCheckError + "the answer is nested deeper than 32 levels"},
      {"nested 33 deep", {200, "{\"v\": 1, \"version\": " + QByteArray(32, '[') + QByteArray(32, ']') + "}"},
       kCheckError + "the answer is nested deeper than 32 levels"},
      {"nested 32 deep is parsed, but is no version", {200, nested_version(31)},
       kCheckError + "the server's version is neither text nor a number: " + QString(31, '[') + QString(31, ']')},
      {"a version of two million characters", {200, version_answer(QByteArray(2'000'000, '9'))},
       kCheckError + "the answer is larger than 64 KiB"},
      {"a version of 65 characters", {200, version_answer(QByteArray(65, '9'))},
       kCheckError + "the server's version is longer than 64 characters: \"" + QString(65, '9') + "\""},
      {"a version of 5000 characters is quoted only in part", {200, version_answer(QByteArray(5000, '9'))},
       kCheckError + "the server's version is longer than 64 characters: \"" + QString(99, '9') + "..."},
      {"a version that is an object", {200, R"({"version": {"major": 2}})"},
       kCheckError + "the server's version is neither text nor a number: {\"major\":2}"},
      {"a version that is true", {200, R"({"version": true})"},
       kCheckError + "the server's version is neither text nor a number: true"},
      {"a version that is null", {200, R"({"version": null})"},
       kCheckError + "the server's version is neither text nor a number: null"},
      {"not JSON", {200, QByteArray(60'000, '<')}, kCheckError + "the answer is not valid JSON"},
      {"over 64 KiB, announced", {200, version_answer("9.9") + QByteArray(64 * 1024, ' ')},
       kCheckError + "the answer is larger than 64 KiB"},
      {"over 64 KiB, chunked", {200, {}, Delivery::Chunked, {}, 64 * kMiB},
       kCheckError + "the answer is larger than 64 KiB"},
      {"over 64 KiB, without a length", {200, {}, Delivery::WithoutLength, {}, 64 * kMiB},
       kCheckError + "the answer is larger than 64 KiB"},
      {"cut without a length", {200, version_answer("9.9"), Delivery::CutWithoutLength},
       kCheckError + "the answer arrived incomplete, the answer was cut (no Content-Length, and not chunked)"},
      {"gzip", {200, version_answer("9.9"), Delivery::Whole, {{"Content-Encoding", "gzip"}}},
       kCheckError + "the answer came with a Content-Encoding that was not asked for: \"gzip\""},
      {"a header flood", {200, {}, Delivery::HeaderFlood},
       kCheckError + "the update server's headers are longer than 32 KiB"},
      {"a bad chunk size",
       {200, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n{\"version\": \"9.9\"}\r\n0\r\n\r\n", Delivery::Raw},
       kCheckError + "the update server's answer is not valid HTTP: a bad chunk size: \"zz\""},
      {"a chunk longer than its size",
       {200, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{\"version\": \"9.9\"}\r\n0\r\n\r\n", Delivery::Raw},
       kCheckError + "the update server's answer is not valid HTTP: a chunk longer than its size"},
      {"no status line", {200, "<html>hello</html>\r\n\r\n", Delivery::Raw},
       kCheckError + "the update server's answer is not valid HTTP: the answer does not start with an HTTP status line"},
  };
  // asked and the server's request counts are not reset between cases: they have to stay empty
  // through the whole table, so one slip also fails the cases after it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    log_.clear();
    server_.answer(kVersionPath, c.response);
    // Created after the answer has been handed to the server, so that preparing a large case does
    // not count as growth of the check itself.
    const PeakResidentGrowth growth;

    checker(settings(), "1.0").check_for_updates();

    expect_growth_below(growth, kMostGrowth);
    // The whole log is compared, so a second line, or an INFO line beside the error, fails the
    // case as well.
    EXPECT_EQ(log_.lines(), QStringList{c.line});
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(server_.requests_for(kDownloadPath), 0);
  }
}

// The accepted side of the length limit, whose refused side is the case of 65 characters above.
// Answering No ends the check at the question, so no download has to be served.
TEST_F(UpdateCheckTest, AVersionOfSixtyFourCharactersIsAsked) {
  answer_yes = false;
  serve_version(version_answer(QByteArray(64, '9')));

  checker(settings(), "1.0").check_for_updates();

  // An assertion that stops the test, because asked[0] below needs an entry.
  ASSERT_EQ(asked.size(), 1) << logged().toStdString();
  EXPECT_TRUE(asked[0].contains(QString(64, '9')));
}

// An array and a text cannot be compared, so the check ends in an error that describes both
// values. The depth limit of 32 is for the server's answer; the installed version, 2000 levels
// deep, gets as far as this description and must be shortened there.
TEST_F(UpdateCheckTest, OutsideValuesInDescriptionsAreCutShort) {
  // The installed version comes from the configuration: the same bounds hold for it.
  const json deep = json::parse(std::string(2'000, '[') + std::string(2'000, ']'));
  serve_version(R"({"version": "3.0"})");

  checker(settings(), deep).check_for_updates();

  const QStringList lines = log_.lines();
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].startsWith(kCheckError + "cannot compare the server's version \"3.0\" (string) with the "
                                                "installed version [[[["))
      << lines[0].toStdString();
  EXPECT_TRUE(lines[0].endsWith("... (array)")) << lines[0].toStdString();
  // Written out in full, the array alone would take 4000 characters; 300 leaves room for the
  // sentence and a shortened value.
  EXPECT_LT(lines[0].size(), 300);
}

TEST_F(UpdateCheckTest, HostileDownloadsLeaveTheEarlierFileAndNoPieces) {
  // A second server on the same host has a port of its own, which is enough to make it another
  // origin. It must be running before the table is built, since a case puts its address into a
  // Location header.
  HttpTestServer elsewhere;
  elsewhere.answer(QStringLiteral("/evil"), {200, "not the update"});
  const QByteArray body(1000, 'u');
  struct Case {
    const char* label;
    HttpTestServer::Response response;
    QString line;
    std::function<void(UpdateSettings&)> adjust = nullptr;
    QString or_line = QString();  // when Qt may notice the fault itself first
  };
  const auto max_1_mib = [](UpdateSettings& s) { s.max_bytes = kMiB; };
  // The three oversized bodies are 64 times the limit that max_1_mib sets, so they are refused
  // long before their end. The trickle case lowers download_timeout_ms to 600, which the log line
  // gives as 0.6 seconds; it is a separate setting from the 1500 ms that settings() fills in. A
  // body of 1000 bytes without a length is refused even when it came whole, because the closing of
  // the connection looks the same after a cut.
  const Case cases[] = {
      {"larger than the limit, announced", {200, {}, Delivery::Whole, {}, 64 * kMiB},
       kDownloadError + "the update is larger than 1 MiB", max_1_mib},
      {"larger than the limit, chunked", {200, {}, Delivery::Chunked, {}, 64 * kMiB},
       kDownloadError + "the update is larger than 1 MiB", max_1_mib},
      {"larger than the limit, without a length", {200, {}, Delivery::WithoutLength, {}, 64 * kMiB},
       kDownloadError + "the update is larger than 1 MiB", max_1_mib},
      {"a trickle past the deadline", {200, body, Delivery::Trickle, {}, 0, 20},
       kDownloadError + "the update did not arrive within 0.6 seconds",
       [](UpdateSettings& s) { s.download_timeout_ms = 600; }},
      {"closed early with a Content-Length", {200, body, Delivery::CutHalfway},
       kDownloadError + kCut},
      {"closed early without a Content-Length", {200, body, Delivery::CutWithoutLength},
       kDownloadError + "the update arrived incomplete, the answer was cut (no Content-Length, and not chunked)"},
      // A chunked body ends with its last chunk: a connection closed between chunks is a cut.
      {"closed early, chunked", {200, body, Delivery::ChunkedCut},
       kDownloadError + "the update arrived incomplete, the answer was cut (the connection closed after 500 bytes, "
                        "before the last chunk)"},
      {"whole, but nothing says so", {200, body, Delivery::WithoutLength},
       kDownloadError + "the update arrived incomplete, the answer was cut (no Content-Length, and not chunked)"},
      {"a redirect to another origin",
       {302, "moved", Delivery::Whole, {{"Location", (elsewhere.base_url() + "/evil").toUtf8()}}},
       kDownloadError + "the update server redirected the request to another server, scheme or port"},
      // The same host and port, spoken to in another protocol, is another origin.
      {"a redirect to another scheme on the same host and port",
       {302, "moved", Delivery::Whole,
        {{"Location", QByteArray(server_.base_url().toUtf8()).replace("http://", "https://") + "/files/Kiosk"}}},
       kDownloadError + "the update server redirected the request to another server, scheme or port"},
      {"gzip", {200, body, Delivery::Whole, {{"Content-Encoding", "gzip"}}},
       kDownloadError + "the update came with a Content-Encoding that was not asked for: \"gzip\""},
      {"deflate, chunked", {200, body, Delivery::Chunked, {{"Content-Encoding", "deflate"}}},
       kDownloadError + "the update came with a Content-Encoding that was not asked for: \"deflate\""},
      {"a header flood", {200, {}, Delivery::HeaderFlood},
       kDownloadError + "the update server's headers are longer than 32 KiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    log_.clear();
    // Written anew for each case, so that a file damaged or removed by one case cannot affect the
    // next.
    write_earlier_update("earlier update");
    server_.answer(kDownloadPath, c.response);
    UpdateSettings s = settings();
    // Cases without an adjustment hold an empty function, and calling that would throw.
    if (c.adjust) c.adjust(s);
    const PeakResidentGrowth growth;

    checker(s).download_and_install_update(testing::kOfferedVersion);

    expect_growth_below(growth, kMostGrowth);
    const QStringList lines = log_.lines();
    // is_line() returns false for an empty text, so a case that leaves or_line unset is matched by
    // its own line alone. It also wants exactly one line in the log.
    EXPECT_TRUE(testing::is_line(lines, c.line) || testing::is_line(lines, c.or_line)) << logged().toStdString();
    // A missing file gives nullopt, which differs from these bytes, so deleting the earlier update
    // fails here just as overwriting it does.
    EXPECT_EQ(update_file_contents(), QByteArray("earlier update"));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(", ").toStdString();
  }
  // Checked once for the whole table: the redirects must be refused before a request goes to the
  // new address, not after its answer has been read.
  EXPECT_EQ(elsewhere.targets().size(), 0);
  EXPECT_EQ(server_.requests_for(QStringLiteral("/files/Kiosk")), 0);
}

// The size limit is a most: a body of exactly that many bytes is kept, one byte more is not,
// however it is delivered.
TEST_F(UpdateCheckTest, ABodyOfExactlyTheLimitIsKeptAndOneByteMoreIsNot) {
  constexpr qint64 kLimit = 100'000;
  struct Case {
    const char* label;
    Delivery delivery;
    qint64 size;
    bool kept;
  };
  // Both deliveries are needed because a chunked answer carries no length beforehand: there the
  // excess shows only as the bytes come in, while a Content-Length names 100,001 at the start.
  const Case cases[] = {
      {"announced, exactly the limit", Delivery::Whole, kLimit, true},
      {"announced, one byte over", Delivery::Whole, kLimit + 1, false},
      {"chunked, exactly the limit", Delivery::Chunked, kLimit, true},
      {"chunked, one byte over", Delivery::Chunked, kLimit + 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    log_.clear();
    write_earlier_update("earlier update");
    server_.answer(kDownloadPath, {200, {}, c.delivery, {}, c.size});
    UpdateSettings s = settings();
    s.max_bytes = kLimit;

    checker(s).download_and_install_update(testing::kOfferedVersion);

    if (c.kept) {
      // contains() and not an equality, because a successful download without a public key logs a
      // second line, that the file is not verified.
      EXPECT_TRUE(log_.contains(QStringLiteral("INFO - Update downloaded successfully."))) << logged().toStdString();
      EXPECT_EQ(update_file_contents(), HttpTestServer::pattern(0, c.size));
    } else {
      // A limit that is no whole number of MiB is named in bytes, unlike the "1 MiB" of the cases
      // above.
      EXPECT_EQ(log_.lines(), QStringList{kDownloadError + "the update is larger than 100000 bytes"});
      EXPECT_EQ(update_file_contents(), QByteArray("earlier update"));
    }
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(", ").toStdString();
  }
}

// Redirects within the origin are followed by the kiosk itself, up to five for each request;
// a sixth, or one back to an address already asked, ends the request.
TEST_F(UpdateCheckTest, RedirectsWithinTheOriginAreFollowedUpToFive) {
  const QByteArray body = HttpTestServer::pattern(0, 5000);
  server_.answer(QStringLiteral("/files/Kiosk"), {200, body});
  // kDownloadPath -> /hop/1 -> ... -> /hop/(n-1) -> /files/Kiosk: n redirects in all.
  const auto chain = [this](int hops) {
    // chain(2) answers kDownloadPath with a 302 to /hop/1, and /hop/1 with a 307 to /files/Kiosk.
    // A longer chain sets the addresses it uses again, so what a shorter one left behind does not
    // matter.
    for (int i = 0; i < hops; ++i) {
      const QString from = i == 0 ? kDownloadPath : QStringLiteral("/hop/%1").arg(i);
      const QByteArray to = i + 1 == hops ? "/files/Kiosk" : "/hop/" + QByteArray::number(i + 1);
      server_.answer(from, {i % 2 == 0 ? 302 : 307, {}, Delivery::Whole, {{"Location", to}}});
    }
  };
  // arrange is a callable and not a ready response because the cases share kDownloadPath: their
  // routes can be set only when their turn comes.
  struct Case {
    const char* label;
    std::function<void()> arrange;
    QString line;
  };
  // The loop comes back to /loop/a with its third redirect (to a, to b, to a), below the limit of
  // five, so it is the repeated address that ends it and not the count.
  const Case cases[] = {
      {"one", [&] { chain(1); }, "INFO - Update downloaded successfully."},
      {"two", [&] { chain(2); }, "INFO - Update downloaded successfully."},
      {"five", [&] { chain(5); }, "INFO - Update downloaded successfully."},
      {"six", [&] { chain(6); }, kDownloadError + "the update server redirected the request more than 5 times"},
      {"a loop",
       [&] {
         server_.answer(kDownloadPath, {301, {}, Delivery::Whole, {{"Location", "/loop/a"}}});
         server_.answer(QStringLiteral("/loop/a"), {302, {}, Delivery::Whole, {{"Location", "/loop/b"}}});
         server_.answer(QStringLiteral("/loop/b"), {302, {}, Delivery::Whole, {{"Location", "/loop/a"}}});
       },
       kDownloadError + "the update server redirected the request in a loop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    log_.clear();
    // Without this, the file of an earlier successful case would still be there when the chain of
    // six and the loop expect none.
    QFile::remove(update_file());
    c.arrange();

    checker(settings()).download_and_install_update(testing::kOfferedVersion);

    const bool kept = c.line.startsWith(QStringLiteral("INFO"));
    // The first line decides, since a success is followed by the line about verification. value(0)
    // gives an empty text when nothing was logged, which fails the comparison without reading past
    // the end.
    EXPECT_EQ(log_.lines().value(0), c.line) << logged().toStdString();
    EXPECT_EQ(update_file_contents(), kept ? std::optional<QByteArray>(body) : std::nullopt);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(", ").toStdString();
  }

  // The version request follows them too.
  log_.clear();
  // Two redirects, then a version equal to the installed one: the single "up to date" line proves
  // that the last answer was the one read.
  server_.answer(kVersionPath, {302, {}, Delivery::Whole, {{"Location", "/moved/version"}}});
  server_.answer(QStringLiteral("/moved/version"), {308, {}, Delivery::Whole, {{"Location", "/moved/again"}}});
  server_.answer(QStringLiteral("/moved/again"), {200, version_answer("1.0")});
  checker(settings(), "1.0").check_for_updates();
  EXPECT_EQ(log_.lines(), QStringList{"INFO - Application is up to date."});
}

TEST_F(UpdateCheckTest, HonestDeliveriesAreStreamedToTheFile) {
  const QByteArray body = HttpTestServer::pattern(0, 300'000);
  struct Case {
    const char* label;
    HttpTestServer::Response response;
  };
  // The Location header may be a bare path or a full address; both lead to the same origin and
  // must give the same file. "identity" names no encoding at all, so it is accepted where gzip and
  // deflate are refused.
  const Case cases[] = {
      {"redirected within the origin, by path", {302, {}, Delivery::Whole, {{"Location", "/files/Kiosk"}}}},
      {"redirected within the origin, in full",
       {302, {}, Delivery::Whole, {{"Location", (server_.base_url() + "/files/Kiosk").toUtf8()}}}},
      // A chunked body proves its own end with its last chunk.
      {"chunked", {200, body, Delivery::Chunked}},
      {"with Content-Encoding identity", {200, body, Delivery::Whole, {{"Content-Encoding", "identity"}}}},
  };
  // The target of the two redirect cases, so it has to be in place before the loop starts.
  server_.answer(QStringLiteral("/files/Kiosk"), {200, body});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    log_.clear();
    QFile::remove(update_file());
    server_.answer(kDownloadPath, c.response);

    checker(settings()).download_and_install_update(testing::kOfferedVersion);

    EXPECT_TRUE(log_.contains(QStringLiteral("INFO - Update downloaded successfully."))) << logged().toStdString();
    EXPECT_EQ(update_file_contents(), body);
  }
}

TEST_F(UpdateCheckTest, ALargeUpdateIsNeverHeldInMemory) {
  // Four times kMostGrowth, so a download collected in memory could not stay within the bound.
  // settings() leaves max_bytes at its default, which has to admit this size.
  const qint64 size = 96 * kMiB;
  server_.answer(kDownloadPath, {200, {}, Delivery::Whole, {}, size});
  const PeakResidentGrowth growth;

  checker(settings()).download_and_install_update(testing::kOfferedVersion);

  // Measured before the file is opened again, so that the reads below do not count.
  expect_growth_below(growth, kMostGrowth);
  EXPECT_TRUE(log_.contains(QStringLiteral("INFO - Update downloaded successfully."))) << logged().toStdString();
  ASSERT_EQ(QFileInfo(update_file()).size(), size);
  QFile file(update_file());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The size and the first and last 4 KiB stand for the whole file, which spares reading 96 MiB
  // back. The pattern is asked for by offset, 100,659,200 for the tail, so that bytes are compared
  // with those due at that place.
  EXPECT_EQ(file.read(4096), HttpTestServer::pattern(0, 4096));
  file.seek(size - 4096);
  EXPECT_EQ(file.read(4096), HttpTestServer::pattern(size - 4096, 4096));
}

}  // namespace
}  // namespace kiosk
