#pragma once
// HttpTestServer: a small HTTP/1.1 server on 127.0.0.1 for tests. It runs in the thread that
// creates it and is served by whatever event loop that thread spins (a client under test that
// waits in a local QEventLoop keeps it going). Each path answers as configured, any other with
// 404; every request target is recorded as received.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

namespace kiosk::testing {

class HttpTestServer : public QObject {
 public:
  enum class Delivery {
    Whole,           // status, headers and the whole body, then the connection is closed
    CutHalfway,      // the headers announce the whole body; half of it is sent, then the connection closes
    StallHalfway,    // as CutHalfway, but the connection then stays open without another byte
    NeverAnswer,     // the request is read and nothing is ever sent; the connection stays open
  };

  struct Response {
    int status = 200;
    QByteArray body;
    Delivery delivery = Delivery::Whole;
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

 private:
  void accept_connections();
  void read_request(QTcpSocket* socket);

  QTcpServer server_;
  QMap<QString, Response> responses_;
  QList<QByteArray> targets_;
  QList<QPointer<QTcpSocket>> held_open_;
};

// A base address on 127.0.0.1 where nothing listens (a port that was free a moment ago).
QString refused_base_url();

}  // namespace kiosk::testing
