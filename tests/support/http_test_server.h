#pragma once
// HttpTestServer: a small HTTP/1.1 server on 127.0.0.1 for tests, honest or hostile on request.
// It runs in the thread that creates it and is served by whatever event loop that thread spins
// (a client under test that waits in a local QEventLoop keeps it going). Each path answers as
// configured, any other with 404; every request target is recorded as received. Large bodies
// are made as the socket drains, so serving them costs the test process no memory.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <utility>

namespace kiosk::testing {

class HttpTestServer : public QObject {
 public:
  enum class Delivery {
    Whole,             // status, headers and the whole body, then the connection is closed
    CutHalfway,        // the headers announce the whole body; half of it is sent, then the connection closes
    StallHalfway,      // as CutHalfway, but the connection then stays open without another byte
    NeverAnswer,       // the request is read and nothing is ever sent; the connection stays open
    WithoutLength,     // no Content-Length; the whole body, then the connection closes
    CutWithoutLength,  // no Content-Length; half of the body, then the connection closes
    Chunked,           // chunked transfer encoding, ended by its last chunk
    ChunkedCut,        // chunked; half of the body, then the connection closes without the last chunk
    Trickle,           // the headers announce the whole body; then one byte every trickle_ms
    HeaderFlood,       // the status line, then header lines without end (up to 64 MiB), never a body
    Raw,               // `body` is the whole answer, status line and headers included, as it is
  };

  struct Response {
    int status = 200;
    QByteArray body;
    Delivery delivery = Delivery::Whole;
    // More header lines, e.g. {"Location", "http://127.0.0.1:1/x"}.
    QList<std::pair<QByteArray, QByteArray>> headers = {};
    // When above 0, the body is this many bytes of pattern() instead of `body`.
    qint64 generated_bytes = 0;
    int trickle_ms = 50;
  };

  // Listens on 127.0.0.1 on a free port; fails the current test when it cannot.
  HttpTestServer();
  ~HttpTestServer() override;
  Q_DISABLE_COPY_MOVE(HttpTestServer)

  // "http://127.0.0.1:<port>", without a trailing slash.
  QString base_url() const;

  // How requests for `path` (the target up to any '?') are answered from now on.
  void answer(const QString& path, Response response);

  // Request targets in arrival order, exactly as on the wire (e.g. "/a/b?password=x%26y").
  QList<QByteArray> targets() const { return targets_; }
  // How many requests asked for `path`.
  int requests_for(const QString& path) const;

  // Bytes `offset` to `offset + size` of the generated bodies: byte i is (i * 31 + 7) mod 256.
  static QByteArray pattern(qint64 offset, qint64 size);

 private:
  void accept_connections();
  void read_request(QTcpSocket* socket);

  QTcpServer server_;
  QMap<QString, Response> responses_;
  QList<QByteArray> targets_;
  QList<QPointer<QTcpSocket>> sockets_;
};

// A base address on 127.0.0.1 where nothing listens (a port that was free a moment ago).
QString refused_base_url();

}  // namespace kiosk::testing
