// The cost of one scrape of the kiosk's metrics: writing the exposition, and a whole GET
// /metrics through the endpoint on 127.0.0.1 (connect, request, answer, close) beside its floor,
// the same exchange with a bare QTcpServer on its own thread that answers every request with a
// fixed body of the same size.
#include "shell/kiosk_metrics.h"
#include "shell/metrics_endpoint.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

kiosk::KioskMetrics& busy_metrics() {
  static kiosk::KioskMetrics metrics;
  static const bool filled = [] {
    metrics.set_build_info(QStringLiteral("1.0"));
    for (int i = 0; i < 1000; ++i) {
      metrics.count_checkin(kiosk::metric::CheckinOutcome::checked_in);
      metrics.observe_step(kiosk::metric::Step::lookup, std::chrono::milliseconds(i % 300));
    }
    return true;
  }();
  (void)filled;
  return metrics;
}

// One GET on 127.0.0.1:`port`, read until the server closes; the bytes received.
qint64 scrape(quint16 port) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, port);
  if (!socket.waitForConnected(5000)) return 0;
  socket.write("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  qint64 received = 0;
  while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000)) received += socket.readAll().size();
  return received + socket.readAll().size();
}

void BM_Exposition(benchmark::State& state) {
  const kiosk::KioskMetrics& metrics = busy_metrics();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = metrics.exposition();
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Exposition);

void BM_ScrapeKiosk(benchmark::State& state) {
  kiosk::MetricsEndpoint endpoint([] { return busy_metrics().exposition(); });
  if (!endpoint.listen({QHostAddress(QHostAddress::LocalHost), 0}).isEmpty()) {
    state.SkipWithError("cannot listen");
    return;
  }
  const quint16 port = endpoint.port();
  qint64 bytes = 0;
  for (auto _ : state) bytes = scrape(port);
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ScrapeKiosk)->Unit(benchmark::kMicrosecond);

// The floor: a server thread that answers every connection with the same number of bytes at
// once, with no request parsing, no limits and no exposition.
void BM_ScrapeFloor(benchmark::State& state) {
  const QByteArray body(static_cast<qsizetype>(busy_metrics().exposition().size()), 'x');
  const QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
                            "\r\nConnection: close\r\n\r\n" + body;
  QThread thread;
  auto* server = new QTcpServer();
  server->moveToThread(&thread);
  quint16 port = 0;
  thread.start();
  QMetaObject::invokeMethod(server, [&] {
    server->listen(QHostAddress::LocalHost);
    port = server->serverPort();
    QObject::connect(server, &QTcpServer::newConnection, server, [server, answer] {
      while (QTcpSocket* socket = server->nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, answer] {
          socket->readAll();
          socket->write(answer);
          socket->disconnectFromHost();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }, Qt::BlockingQueuedConnection);
  qint64 bytes = 0;
  for (auto _ : state) bytes = scrape(port);
  state.counters["bytes"] = static_cast<double>(bytes);
  QMetaObject::invokeMethod(server, [server] { delete server; }, Qt::BlockingQueuedConnection);
  thread.quit();
  thread.wait();
}
BENCHMARK(BM_ScrapeFloor)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
