#include "shell/metrics_endpoint.h"

#include "shell/kiosk_metrics.h"
#include "shell/log.h"

#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <utility>

namespace kiosk {
namespace detail {
namespace {

QByteArray answer(int status, const char* reason, const QByteArray& content_type, const QByteArray& body,
                  const QByteArray& extra_headers = QByteArray(), bool with_body = true) {
  QByteArray text = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
  text += "Content-Type: " + content_type + "\r\n";
  text += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
  text += extra_headers;
  text += "Connection: close\r\n\r\n";
  if (with_body) text += body;
  return text;
}

QByteArray plain(int status, const char* reason, const QByteArray& extra_headers = QByteArray()) {
  return answer(status, reason, "text/plain; charset=utf-8", QByteArray(reason) + '\n', extra_headers);
}

}  // namespace

// The listening socket and its connections, all on the endpoint's thread. Each connection is a
// socket with a deadline; the request is read into a bounded buffer until its blank line, then
// answered once and closed.
class MetricsServer : public QObject {
 public:
  MetricsServer(std::function<std::string()> exposition, const MetricsEndpoint::Limits& limits)
      : exposition_(std::move(exposition)), limits_(limits) {
    connect(&server_, &QTcpServer::newConnection, this, &MetricsServer::accept_pending);
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, [this] {
      if (try_listen().isEmpty()) {
        log::info(QStringLiteral("Metrics endpoint listening on %1 at last").arg(where()));
      } else {
        retry_.start(limits_.retry_ms);
      }
    });
  }

  QString listen(const ListenAddress& address) {
    address_ = address;
    const QString failure = try_listen();
    if (!failure.isEmpty()) retry_.start(limits_.retry_ms);
    return failure;
  }

  ~MetricsServer() override {
    // Open connections go first, without their handlers, which would reach into this object.
    server_.close();
    for (QTcpSocket* socket : server_.findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly)) {
      socket->disconnect(this);
      delete socket;
    }
  }

  quint16 port() const { return server_.isListening() ? server_.serverPort() : 0; }

 private:
  QString where() const {
    const QString host = address_.host.protocol() == QAbstractSocket::IPv6Protocol
                             ? QLatin1Char('[') + address_.host.toString() + QLatin1Char(']')
                             : address_.host.toString();
    return QStringLiteral("%1:%2").arg(host).arg(server_.serverPort());
  }

  QString try_listen() {
    if (server_.listen(address_.host, address_.port)) return QString();
    return server_.errorString();
  }

  void accept_pending() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
      // Only so many connections may wait for their request, so idle ones cannot pile up; those
      // already answered are only closing (within the deadline too), and the system may tell of
      // their close late (under Wine, after the next scrapes have arrived), so they count apart.
      if (waiting_ >= limits_.connections || open_ >= 4 * limits_.connections) {
        socket->abort();
        socket->deleteLater();
        continue;
      }
      ++open_;
      ++waiting_;
      socket->setReadBufferSize(limits_.request_bytes + 1);
      auto* request = new PendingRequest(socket);
      request->deadline.setSingleShot(true);
      connect(&request->deadline, &QTimer::timeout, socket, [socket] { socket->abort(); });
      request->deadline.start(limits_.request_ms);
      connect(socket, &QTcpSocket::readyRead, request, [this, socket, request] { read_request(*socket, *request); });
      connect(socket, &QTcpSocket::disconnected, this, [this, socket, request] {
        --open_;
        if (!request->answered) --waiting_;
        socket->deleteLater();
      });
      // A request may already be waiting.
      if (socket->bytesAvailable() > 0) read_request(*socket, *request);
    }
  }

  // What one connection has sent so far, and its deadline; a child of its socket.
  struct PendingRequest : QObject {
    explicit PendingRequest(QTcpSocket* socket) : QObject(socket), deadline(this) {}
    QByteArray bytes;
    bool answered = false;
    QTimer deadline;
  };

  void read_request(QTcpSocket& socket, PendingRequest& request) {
    if (request.answered) {
      socket.readAll();  // anything after the request is not read, only drained
      return;
    }
    request.bytes += socket.read(limits_.request_bytes + 1 - request.bytes.size());
    if (request.bytes.indexOf("\r\n\r\n") < 0) {
      if (request.bytes.size() > limits_.request_bytes) respond(socket, request, plain(431, "Request Header Fields Too Large"));
      return;
    }
    respond(socket, request, response_to(request.bytes.left(request.bytes.indexOf("\r\n"))));
  }

  QByteArray response_to(const QByteArray& request_line) const {
    const QList<QByteArray> parts = request_line.split(' ');
    if (parts.size() != 3 || !parts[2].startsWith("HTTP/1.")) return plain(400, "Bad Request");
    const QByteArray& method = parts[0];
    const qsizetype query = parts[1].indexOf('?');  // a query string changes nothing
    const QByteArray path = query < 0 ? parts[1] : parts[1].first(query);
    if (method != "GET" && method != "HEAD") return plain(405, "Method Not Allowed", "Allow: GET, HEAD\r\n");
    if (path != "/metrics") return plain(404, "Not Found");
    return answer(200, "OK", "text/plain; version=0.0.4; charset=utf-8", QByteArray::fromStdString(exposition_()),
                  QByteArray(), method == "GET");
  }

  // The whole answer is handed to the socket; the close follows once it is written (or the
  // deadline aborts a client that does not read).
  void respond(QTcpSocket& socket, PendingRequest& request, const QByteArray& bytes) {
    request.answered = true;
    --waiting_;
    socket.write(bytes);
    socket.disconnectFromHost();
  }

  std::function<std::string()> exposition_;
  MetricsEndpoint::Limits limits_;
  ListenAddress address_;
  QTcpServer server_{this};
  QTimer retry_{this};
  int open_ = 0;     // accepted and not yet closed
  int waiting_ = 0;  // of those, not yet answered
};

}  // namespace detail

std::optional<ListenAddress> parse_listen_address(const QString& text, QString* why) {
  const auto refuse = [why](const QString& reason) {
    if (why) *why = reason;
    return std::optional<ListenAddress>();
  };
  const QString trimmed = text.trimmed();
  const qsizetype colon = trimmed.lastIndexOf(QLatin1Char(':'));
  if (colon <= 0) return refuse(QStringLiteral("it is not HOST:PORT"));
  QString host = trimmed.left(colon);
  if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) {
    host = host.mid(1, host.size() - 2);
  } else if (host.contains(QLatin1Char(':'))) {
    return refuse(QStringLiteral("an IPv6 address goes in brackets, as [::]:9464"));
  }
  ListenAddress address;
  if (!address.host.setAddress(host)) return refuse(QStringLiteral("'%1' is not a numeric IP address").arg(host));
  bool ok = false;
  const uint port = trimmed.mid(colon + 1).toUInt(&ok);
  if (!ok || port < 1 || port > 65535) return refuse(QStringLiteral("the port is not a number from 1 to 65535"));
  address.port = static_cast<quint16>(port);
  return address;
}

MetricsEndpoint::MetricsEndpoint(std::function<std::string()> exposition, const Limits& limits)
    : thread_(std::make_unique<QThread>()) {
  thread_->setObjectName(QStringLiteral("metrics endpoint"));
  thread_->start();
  server_ = new detail::MetricsServer(std::move(exposition), limits);
  server_->moveToThread(thread_.get());
}

MetricsEndpoint::~MetricsEndpoint() {
  // Deleted on its own thread, where its sockets and timers live; then the thread ends.
  QMetaObject::invokeMethod(server_, [server = server_] { delete server; }, Qt::BlockingQueuedConnection);
  thread_->quit();
  thread_->wait();
}

QString MetricsEndpoint::listen(const ListenAddress& address) {
  QString failure;
  // The endpoint's thread does only short pieces of work, so this waits no longer than one.
  QMetaObject::invokeMethod(server_, [&] { failure = server_->listen(address); }, Qt::BlockingQueuedConnection);
  return failure;
}

quint16 MetricsEndpoint::port() const {
  quint16 port = 0;
  QMetaObject::invokeMethod(server_, [&] { port = server_->port(); }, Qt::BlockingQueuedConnection);
  return port;
}

std::unique_ptr<MetricsEndpoint> start_metrics_endpoint(const QString& metrics_listen) {
  if (metrics_listen.trimmed().isEmpty()) return nullptr;
  QString why;
  const std::optional<ListenAddress> address = parse_listen_address(metrics_listen, &why);
  if (!address) {
    log::error(QStringLiteral("Metrics endpoint not started: metrics_listen '%1' is unusable: %2")
                   .arg(metrics_listen.left(100), why));
    return nullptr;
  }
  auto endpoint = std::make_unique<MetricsEndpoint>([] { return process_metrics().exposition(); });
  const QString failure = endpoint->listen(*address);
  if (failure.isEmpty()) {
    log::info(QStringLiteral("Metrics endpoint listening on %1 (GET /metrics)").arg(metrics_listen.trimmed()));
  } else {
    log::error(QStringLiteral("Metrics endpoint cannot listen on %1: %2; the kiosk goes on without it and tries "
                              "again every minute")
                   .arg(metrics_listen.trimmed(), failure));
  }
  return endpoint;
}

}  // namespace kiosk
