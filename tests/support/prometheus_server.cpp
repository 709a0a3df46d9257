/*
 * Runs a real Prometheus process for a test and reads values back over HTTP. The constructor
 * writes a configuration into a temporary folder, picks a port, starts the process and polls its
 * readiness address. The blocking helper get() carries that poll and every later query, running a
 * local event loop so the caller's thread keeps handling events meanwhile. wait_for() repeats
 * query() until the wanted value turns up. Queries make sense only once ready_ is true, since
 * port_ stays 0 when setup stops early.
 */
#include "support/prometheus_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

namespace kiosk::testing {
namespace {

// A port that was free a moment ago on 127.0.0.1.
quint16 free_port() {
  // Listening without naming a port lets the system choose one. The probe closes when the function
  // returns, which releases the port for Prometheus to bind.
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost);
  return probe.serverPort();
}

// One GET on 127.0.0.1, within `timeout_ms`; the status code (0 without an answer) and the body.
int get(quint16 port, const QString& path_and_query, QByteArray* body, int timeout_ms = 5000) {
  QNetworkAccessManager network;
  network.setProxy(QNetworkProxy::NoProxy);  // the server is on this machine, whatever the environment says
  // The path goes in last, so percent escapes in an encoded query, such as %7B, are not taken for
  // place markers.
  QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path_and_query)));
  request.setTransferTimeout(timeout_ms);
  QNetworkReply* reply = network.get(request);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // A second limit, one second after the transfer timeout, ends the loop even if finished() never
  // comes: with the default 5000 ms it quits after 6000 ms at the latest.
  QTimer::singleShot(timeout_ms + 1000, &loop, &QEventLoop::quit);
  // A reply that has already finished emits no further signal, so entering the loop then would
  // wait for the timer.
  if (!reply->isFinished()) loop.exec();
  const int status = reply->isFinished() ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
  if (body) *body = reply->readAll();
  reply->abort();
  reply->deleteLater();
  return status;
}

}  // namespace

QString PrometheusServer::program() { return QStandardPaths::findExecutable(QStringLiteral("prometheus")); }

PrometheusServer::PrometheusServer(quint16 target_port, const QString& store) {
  // Each early return leaves ready_ false, which is how a caller learns that setup stopped.
  if (!folder_.isValid() || program().isEmpty()) return;
  const QString config_path = folder_.filePath(QStringLiteral("prometheus.yml"));
  QFile config(config_path);
  if (!config.open(QIODevice::WriteOnly)) return;
  // The store name lands unescaped inside a single-quoted YAML string, so it must not contain a
  // single quote.
  config.write(QStringLiteral("global:\n"
                              "  scrape_interval: 1s\n"
                              "  scrape_timeout: 1s\n"
                              "  evaluation_interval: 1s\n"
                              "scrape_configs:\n"
                              "  - job_name: kiosk\n"
                              "    static_configs:\n"
                              "      - targets: ['127.0.0.1:%1']\n"
                              "        labels:\n"
                              "          store: '%2'\n")
                   .arg(target_port)
                   .arg(store)
                   .toUtf8());
  // Closing flushes the text to disk before Prometheus reads it.
  config.close();
  port_ = free_port();
  // Merging the channels lets output() collect standard error along with standard output through
  // one readAll().
  process_.setProcessChannelMode(QProcess::MergedChannels);
  process_.start(program(), {QStringLiteral("--config.file=") + config_path,
                             QStringLiteral("--storage.tsdb.path=") + folder_.filePath(QStringLiteral("data")),
                             QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(port_),
                             QStringLiteral("--log.level=warn")});
  if (!process_.waitForStarted(10000)) return;
  const QDeadlineTimer deadline(30000);
  // A process that exits, for instance over a rejected configuration, ends the wait at once
  // instead of using up the 30 seconds.
  while (!deadline.hasExpired() && process_.state() == QProcess::Running) {
    if (get(port_, QStringLiteral("/-/ready"), nullptr, 1000) == 200) {
      ready_ = true;
      return;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
  }
}

PrometheusServer::~PrometheusServer() {
  if (process_.state() == QProcess::NotRunning) return;
  // Asks for an orderly stop first and kills only after 10 seconds. The wait matters because
  // process_ is declared after folder_: the process object goes first, then the folder holding its
  // data.
  process_.terminate();
  if (!process_.waitForFinished(10000)) {
    process_.kill();
    process_.waitForFinished(5000);
  }
}

QString PrometheusServer::output() {
  // readAll() drains the process's buffer, so the text is gathered in output_ and each call
  // returns everything since the start.
  output_ += QString::fromUtf8(process_.readAll());
  return output_;
}

std::optional<double> PrometheusServer::query(const QString& promql) {
  QUrlQuery parameters;
  parameters.addQueryItem(QStringLiteral("query"), promql);
  QByteArray body;
  if (get(port_, QStringLiteral("/api/v1/query?") + parameters.toString(QUrl::FullyEncoded), &body) != 200) {
    return std::nullopt;
  }
  // {"status":"success","data":{"resultType":"vector","result":[{"metric":{...},"value":[t,"v"]}]}}
  const nlohmann::json answer = nlohmann::json::parse(body.constData(), nullptr, false);
  if (answer.is_discarded() || !answer.is_object()) return std::nullopt;
  const nlohmann::json* result = &answer;
  // Steps from the answer into "data" and then "result", checking each level before indexing,
  // because operator[] on a const object requires the key to exist.
  for (const char* key : {"data", "result"}) {
    if (!result->is_object() || !result->contains(key)) return std::nullopt;
    result = &(*result)[key];
  }
  if (!result->is_array() || result->empty()) return std::nullopt;
  // value() returns a copy, and binding it to a const reference keeps that copy alive until the
  // function ends.
  const nlohmann::json& value = (*result)[0].value("value", nlohmann::json());
  if (!value.is_array() || value.size() != 2 || !value[1].is_string()) return std::nullopt;
  bool ok = false;
  // Prometheus sends sample values as strings: [1700000000, "3"] gives 3.0. The first element is
  // the timestamp and is ignored.
  const double number = QString::fromStdString(value[1].get<std::string>()).toDouble(&ok);
  return ok ? std::optional<double>(number) : std::nullopt;
}

std::optional<double> PrometheusServer::wait_for(const QString& promql, double want, int timeout_ms) {
  const QDeadlineTimer deadline(timeout_ms);
  std::optional<double> last;
  while (!deadline.hasExpired()) {
    last = query(promql);
    // An empty optional never equals a number, so a failed query just leads to another round. The
    // comparison is exact, which suits counts better than computed fractions.
    if (last == want) return last;
    // Pauses 250 ms between queries while handling events, so a scrape target living in this
    // process can still answer Prometheus.
    QDeadlineTimer pause(250);
    while (!pause.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return last;
}

}  // namespace kiosk::testing
