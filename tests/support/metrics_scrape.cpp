/*
 * Fetches an HTTP answer over a blocking socket, picks one sample's value out of exposition text,
 * and runs promtool as a child process. Failures come back as values: a default HttpAnswer,
 * nullopt or -1.
 */
#include "support/metrics_scrape.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTcpSocket>

namespace kiosk::testing {

HttpAnswer http_exchange(quint16 port, const QByteArray& request, int timeout_ms) {
  HttpAnswer answer;
  const QDeadlineTimer deadline(timeout_ms);
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, port);
  if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) return answer;
  socket.write(request);
  QByteArray received;
  bool closed = false;
  // One deadline covers connecting and reading: with 5000 ms and 1200 spent on the connection,
  // 3800 remain here. The state is looked at after readAll(), so bytes that came with the close
  // are kept.
  while (!closed && !deadline.hasExpired()) {
    socket.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
    received += socket.readAll();
    closed = socket.state() != QAbstractSocket::ConnectedState;
  }
  if (!closed) return answer;  // no whole answer within the limit
  const qsizetype end = received.indexOf("\r\n\r\n");
  // Without a blank line after the headers the status stays 0. In "HTTP/1.1 200 OK" the second
  // word, 200, becomes the status.
  if (end > 0 && received.startsWith("HTTP/1.")) {
    answer.headers = received.left(end);
    answer.body = received.mid(end + 4);
    const qsizetype line_end = answer.headers.indexOf("\r\n");
    const QList<QByteArray> status_line = (line_end < 0 ? answer.headers : answer.headers.first(line_end)).split(' ');
    if (status_line.size() >= 2) answer.status = status_line[1].toInt();
  }
  return answer;
}

HttpAnswer http_get(quint16 port, const QByteArray& path, int timeout_ms) {
  return http_exchange(port,
                       "GET " + path +
                           " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: Prometheus/2.42.0\r\n"
                           "Accept: application/openmetrics-text;version=1.0.0,text/plain;version=0.0.4;q=0.5\r\n"
                           "Accept-Encoding: gzip\r\n\r\n",
                       timeout_ms);
}

std::optional<double> sample_value(const QByteArray& exposition, const QByteArray& series) {
  for (const QByteArray& line : exposition.split('\n')) {
    // The added space makes the name match whole: "jobs" does not find "jobs_total 3". A match
    // whose remainder is not one plain number is passed over and the search goes on.
    if (line.startsWith(series + ' ')) {
      bool ok = false;
      const double value = line.mid(series.size() + 1).toDouble(&ok);
      if (ok) return value;
    }
  }
  return std::nullopt;
}

QString promtool_program() { return QStandardPaths::findExecutable(QStringLiteral("promtool")); }

int run_promtool(const QStringList& arguments, const QByteArray& input, QString* output) {
  QProcess promtool;
  promtool.setProcessChannelMode(QProcess::MergedChannels);
  // With promtool not installed the program name is empty, the start fails, and -1 is returned
  // with `*output` untouched.
  promtool.start(promtool_program(), arguments);
  if (!promtool.waitForStarted(10000)) return -1;
  promtool.write(input);
  // Ends promtool's standard input; a program reading to the end of its input would otherwise wait
  // until the time limit.
  promtool.closeWriteChannel();
  const bool finished = promtool.waitForFinished(60000);
  if (output) *output = QString::fromUtf8(promtool.readAll());
  if (!finished) {
    promtool.kill();
    promtool.waitForFinished(5000);
    return -1;
  }
  // A crash has no meaningful exit code, so it also counts as -1.
  return promtool.exitStatus() == QProcess::NormalExit ? promtool.exitCode() : -1;
}

}  // namespace kiosk::testing
