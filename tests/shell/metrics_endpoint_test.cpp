/*
 * Drives a MetricsEndpoint over real loopback sockets, from the first connection to shutdown. The
 * fixture starts an endpoint, reads the bound port back, and its tests send requests there and
 * compare status, headers and body with the text of KioskMetrics::exposition(). That KioskMetrics
 * is shared: the test thread counts into it while the endpoint's callback reads it. Tests that
 * need a destroyed endpoint or a taken port build their own, and the last ones check how a
 * setting's text becomes an address or a refusal.
 */
#include "shell/metrics_endpoint.h"

#include "shell/kiosk_metrics.h"
#include "support/log_capture.h"
#include "support/metrics_scrape.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace kiosk {
namespace {

using testing::http_exchange;
using testing::http_get;

// Port 0 lets the system choose a free port, so the real number is known only from port() after
// listen() has succeeded.
ListenAddress loopback(quint16 port = 0) { return {QHostAddress(QHostAddress::LocalHost), port}; }

// An endpoint on a free port of 127.0.0.1 with short limits, serving its own metrics.
class MetricsEndpointTest : public ::testing::Test {
 protected:
  // Limits not set here keep their defaults. That includes connections, which the test of too many
  // clients reads back through this method so that it opens the right number of sockets.
  static MetricsEndpoint::Limits short_limits() {
    MetricsEndpoint::Limits limits;
    limits.request_ms = 400;
    limits.retry_ms = 100;
    return limits;
  }
  void SetUp() override {
    metrics_.set_build_info(QStringLiteral("1.0"));
    endpoint_ = std::make_unique<MetricsEndpoint>([this] { return metrics_.exposition(); }, short_limits());
    // listen() returns an empty string on success and the reason as text on failure. A failed
    // assertion here makes gtest skip the test body, so port_ is never used unset.
    ASSERT_EQ(endpoint_->listen(loopback()), QString());
    port_ = endpoint_->port();
    ASSERT_NE(port_, 0);
  }

  // Must stay above endpoint_: members are destroyed in reverse order, so the endpoint and its
  // callback, which reads metrics_, are gone before the counters are.
  KioskMetrics metrics_;
  std::unique_ptr<MetricsEndpoint> endpoint_;
  quint16 port_ = 0;
};

TEST_F(MetricsEndpointTest, ServesOnlyGetMetrics) {
  struct Case {
    const char* label;
    QByteArray request;
    int status;
    bool exposition;
  };
  const QByteArray end = " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  // The path must match whole once the query is set aside: /metrics?debug=1 is served, while
  // /metricsx and a path below /metrics get 404. A known path with the wrong method is 405, and
  // 9000 bytes in one header are enough for 431.
  const Case cases[] = {
      {"GET /metrics", "GET /metrics" + end, 200, true},
      {"with a query", "GET /metrics?debug=1" + end, 200, true},
      {"HTTP/1.0", "GET /metrics HTTP/1.0\r\n\r\n", 200, true},
      {"HEAD: headers only", "HEAD /metrics" + end, 200, false},
      {"another path", "GET /" + end, 404, false},
      {"a path below", "GET /metrics/../../etc/passwd" + end, 404, false},
      {"a longer name", "GET /metricsx" + end, 404, false},
      {"POST", "POST /metrics HTTP/1.1\r\nContent-Length: 2\r\n\r\nhi", 405, false},
      {"not HTTP", "hello there\r\n\r\n", 400, false},
      {"a header block past the limit", "GET /metrics HTTP/1.1\r\nX: " + QByteArray(9000, 'a') + "\r\n\r\n", 431, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const testing::HttpAnswer answer = http_exchange(port_, c.request);
    EXPECT_EQ(answer.status, c.status) << answer.headers.toStdString();
    // HEAD answers 200 just as GET does, so this check of the body is what tells the two apart.
    EXPECT_EQ(answer.body.contains("# TYPE kiosk_checkins_total counter"), c.exposition);
    if (c.exposition) {
      EXPECT_TRUE(answer.headers.contains("Content-Type: text/plain; version=0.0.4; charset=utf-8"));
      // The announced length is compared with the bytes that arrived, so a body cut short fails
      // here even with status 200.
      EXPECT_TRUE(answer.headers.contains("Content-Length: " + QByteArray::number(answer.body.size())));
    }
  }
}

// The scrape is answered on the endpoint's own thread: this thread, the one that runs the
// screen, spins no event loop while it waits, as it spins none while a database step blocks it.
TEST_F(MetricsEndpointTest, AnswersWhileTheScreensThreadIsBusy) {
  metrics_.count_checkin(metric::CheckinOutcome::checked_in);
  // Guards the premise of the test: http_get must block the application's own thread. On another
  // thread a 200 would prove nothing about a busy screen.
  ASSERT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
  const testing::HttpAnswer answer = http_get(port_);
  ASSERT_EQ(answer.status, 200);
  EXPECT_EQ(testing::sample_value(answer.body, "kiosk_checkins_total{outcome=\"checked_in\"}"), 1);
}

TEST_F(MetricsEndpointTest, KeepsUpWithAHundredScrapesASecond) {
  // Ten clients at ten scrapes a second each, for one second, while the counters move.
  constexpr int kClients = 10;
  constexpr int kEach = 10;
  // The client threads only count, and the comparison waits until they are joined. Atomics keep
  // increments from ten threads from getting lost.
  std::atomic<int> answered{0};
  std::atomic<int> whole{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&] {
      for (int i = 0; i < kEach; ++i) {
        const testing::HttpAnswer answer = http_get(port_);
        if (answer.status == 200) ++answered;
        // This is the last line of the exposition, so a body ending in it arrived complete. Its
        // value stays 0 because nothing here counts an update check.
        if (answer.body.endsWith("kiosk_update_checks_total{result=\"failed\"} 0\n")) ++whole;
        // The pause follows the answer, so ten rounds take at least a second. Slow answers lower
        // the rate but do not fail the test.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
  }
  for (int i = 0; i < 1000; ++i) metrics_.count_lookup(metric::LookupPath::barcode, metric::LookupResult::found);
  // The threads hold references to the locals above, and destroying a std::thread that is still
  // joinable ends the program, so each is joined before the counts are read.
  for (std::thread& client : clients) client.join();
  EXPECT_EQ(answered.load(), kClients * kEach);
  EXPECT_EQ(whole.load(), kClients * kEach);
}

// A client that connects and never sends holds no one up, and is closed at the request limit.
TEST_F(MetricsEndpointTest, ASilentClientIsClosedAndHoldsNoOneUp) {
  QTcpSocket silent;
  silent.connectToHost(QHostAddress::LocalHost, port_);
  ASSERT_TRUE(silent.waitForConnected(2000));
  EXPECT_EQ(http_get(port_).status, 200);
  // Half a request, then nothing more.
  silent.write("GET /metr");
  // Without an event loop write() may only fill the socket's buffer; this wait pushes the bytes
  // out.
  ASSERT_TRUE(silent.waitForBytesWritten(2000));
  // Far above the 400 ms request limit, to allow for a slow machine. The waitForReadyRead calls
  // also let the socket notice that the other side has closed.
  const QDeadlineTimer limit(5000);
  while (silent.state() == QAbstractSocket::ConnectedState && !limit.hasExpired()) silent.waitForReadyRead(100);
  EXPECT_NE(silent.state(), QAbstractSocket::ConnectedState) << "the endpoint left the silent connection open";
  EXPECT_TRUE(silent.readAll().isEmpty());
}

// More silent clients than the endpoint keeps open: the ones past the limit are closed at once,
// and once the limit has closed the others, scrapes are answered again.
TEST_F(MetricsEndpointTest, SilentClientsPastTheLimitAreClosedAtOnce) {
  std::vector<std::unique_ptr<QTcpSocket>> silent;
  // Two more than the endpoint keeps open, so the last socket is over the limit.
  for (int i = 0; i < short_limits().connections + 2; ++i) {
    silent.push_back(std::make_unique<QTcpSocket>());
    silent.back()->connectToHost(QHostAddress::LocalHost, port_);
    ASSERT_TRUE(silent.back()->waitForConnected(2000));
  }
  // The last ones are over the limit: closed without waiting for the request limit.
  QTcpSocket& last = *silent.back();
  // 300 ms is less than the 400 ms request limit, so a close within it cannot come from that
  // limit. The result is ignored because the wait also returns false for a socket already closed;
  // the state decides.
  last.waitForDisconnected(300);
  EXPECT_NE(last.state(), QAbstractSocket::ConnectedState);
  // Scrapes may be turned away while silent clients fill the places, so they are repeated until
  // those clients reach their request limit.
  const QDeadlineTimer limit(10000);
  int status = 0;
  while (status != 200 && !limit.hasExpired()) status = http_get(port_, "/metrics", 1000).status;
  EXPECT_EQ(status, 200);
}

TEST(MetricsEndpoint, AStoppedEndpointClosesItsPortAndItsConnections) {
  KioskMetrics metrics;
  auto endpoint = std::make_unique<MetricsEndpoint>([&] { return metrics.exposition(); });
  ASSERT_EQ(endpoint->listen(loopback()), QString());
  const quint16 port = endpoint->port();
  QTcpSocket open;
  open.connectToHost(QHostAddress::LocalHost, port);
  ASSERT_TRUE(open.waitForConnected(2000));
  endpoint.reset();
  // The state is tested first because waitForDisconnected() returns false when the connection has
  // already ended.
  EXPECT_TRUE(open.state() != QAbstractSocket::ConnectedState || open.waitForDisconnected(2000));
  // Status 0 means that no HTTP answer came back.
  EXPECT_EQ(http_get(port, "/metrics", 1000).status, 0);
}

// The port is taken at start-up: one error line, no exception, and the endpoint listens by
// itself once the port is free again.
TEST(MetricsEndpoint, APortInUseIsLoggedOnceAndTriedAgain) {
  QTcpServer other;
  ASSERT_TRUE(other.listen(QHostAddress::LocalHost));
  const quint16 port = other.serverPort();

  {
    // This scope ends the first endpoint before the port is freed; otherwise its retries could
    // take the port from the second one.
    testing::LogCapture log;
    const std::unique_ptr<MetricsEndpoint> endpoint =
        start_metrics_endpoint(QStringLiteral("127.0.0.1:%1").arg(port));
    ASSERT_NE(endpoint, nullptr);
    // A taken port still yields an endpoint, with port() at 0 until a later try succeeds. An
    // unusable setting yields nullptr instead.
    EXPECT_EQ(endpoint->port(), 0);
    const QStringList errors = log.with_prefix("ERROR - Metrics endpoint cannot listen on 127.0.0.1:" + QString::number(port));
    EXPECT_EQ(errors.size(), 1) << log.lines().join('\n').toStdString();
    EXPECT_EQ(log.lines().size(), 1) << log.lines().join('\n').toStdString();
  }

  KioskMetrics metrics;
  MetricsEndpoint::Limits limits;
  limits.retry_ms = 50;
  MetricsEndpoint endpoint([&] { return metrics.exposition(); }, limits);
  testing::LogCapture log;
  EXPECT_FALSE(endpoint.listen(loopback(port)).isEmpty());
  other.close();
  // Sleeping is enough here, since the retries do not depend on this thread's event loop.
  const QDeadlineTimer limit(10000);
  while (endpoint.port() == 0 && !limit.hasExpired()) QThread::msleep(20);
  EXPECT_EQ(endpoint.port(), port);
  EXPECT_EQ(http_get(port).status, 200);
  EXPECT_EQ(log.with_prefix("INFO - Metrics endpoint listening on 127.0.0.1:" + QString::number(port)).size(), 1);
}

TEST(MetricsEndpoint, NoSettingOpensNoSocketAndAnUnusableOneIsOneErrorLine) {
  {
    testing::LogCapture log;
    EXPECT_EQ(start_metrics_endpoint(QString()), nullptr);
    EXPECT_EQ(start_metrics_endpoint(QStringLiteral("  ")), nullptr);
    EXPECT_TRUE(log.lines().isEmpty());
  }
  // Each misses one requirement: an address, a numeric host, a port from 1 to 65535 (65536 is one
  // too many), a numeric port, or brackets around an IPv6 address.
  for (const char* setting : {"9464", "localhost:9464", "0.0.0.0:0", "0.0.0.0:65536", "0.0.0.0:http", "::1:9464"}) {
    SCOPED_TRACE(setting);
    testing::LogCapture log;
    EXPECT_EQ(start_metrics_endpoint(QString::fromLatin1(setting)), nullptr);
    EXPECT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.contains_prefix(QStringLiteral("ERROR - Metrics endpoint not started: metrics_listen '") + setting +
                                    "' is unusable: "))
        << log.lines().join('\n').toStdString();
  }
}

TEST(ListenAddress, ReadsNumericAddressesWithAPort) {
  struct Case {
    const char* text;
    const char* host;  // nullptr: refused
    quint16 port;
  };
  const Case cases[] = {
      {"0.0.0.0:9464", "0.0.0.0", 9464},
      {" 127.0.0.1:9100 ", "127.0.0.1", 9100},
      {"[::]:9464", "::", 9464},
      {"[::1]:1", "::1", 1},
      {"10.1.2.3:65535", "10.1.2.3", 65535},
      {"kiosk.local:9464", nullptr, 0},
      {":9464", nullptr, 0},
      {"127.0.0.1:", nullptr, 0},
      {"127.0.0.1:-1", nullptr, 0},
      {"127.0.0.1:9464/metrics", nullptr, 0},
      {"", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    QString why;
    const std::optional<ListenAddress> address = parse_listen_address(QString::fromLatin1(c.text), &why);
    // A refusal must also give its reason in why, which the caller can put in its error line.
    if (c.host == nullptr) {
      EXPECT_FALSE(address.has_value());
      EXPECT_FALSE(why.isEmpty());
      continue;
    }
    ASSERT_TRUE(address.has_value()) << why.toStdString();
    EXPECT_EQ(address->host, QHostAddress(QString::fromLatin1(c.host)));
    EXPECT_EQ(address->port, c.port);
  }
}

}  // namespace
}  // namespace kiosk
