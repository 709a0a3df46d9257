#include "support/http_test_server.h"

#include <QHostAddress>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

namespace kiosk::testing {
namespace {

constexpr qint64 kPieceBytes = 64 * 1024;
// A body goes one piece per tick, each once the last has left the socket's queue, as from a
// server across a network, never in one unbroken stream. Qt's network access reads on a
// thread of its own and posts what it read to the client's thread, which here is also the
// server's. On Windows Qt delivers posted events only once the thread's window messages are
// all handled, and a server that kept writing kept its socket messages coming: the client got
// nothing until the server was done, and its idle limit fired first. And Qt reads a chunked
// body from its socket for as long as the system holds more of it, handing it on only once the
// socket runs dry; under Wine, where every socket call is slow, an unbroken stream outran that
// loop just the same.
constexpr int kPieceTickMs = 2;
// Chunked bodies go at a fifth of that pace (6.4 MB/s): on a loaded machine under Wine a piece
// every 2 ms still kept Qt's chunked reading loop from ever finding the socket dry. Every
// chunked body of the tests is either small or refused after its first megabyte.
constexpr int kChunkedPieceTickMs = 10;
// A header flood stops by itself after this much, should the client never stop reading.
constexpr qint64 kMostFloodBytes = 64 * 1024 * 1024;

QByteArray reason_phrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

qint64 body_size(const HttpTestServer::Response& response) {
  return response.generated_bytes > 0 ? response.generated_bytes : response.body.size();
}

bool announces_length(HttpTestServer::Delivery delivery) {
  using Delivery = HttpTestServer::Delivery;
  return delivery == Delivery::Whole || delivery == Delivery::CutHalfway || delivery == Delivery::StallHalfway ||
         delivery == Delivery::Trickle;
}

bool is_chunked(HttpTestServer::Delivery delivery) {
  return delivery == HttpTestServer::Delivery::Chunked || delivery == HttpTestServer::Delivery::ChunkedCut;
}

QByteArray head_of(const HttpTestServer::Response& response) {
  QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason_phrase(response.status) + "\r\n";
  if (response.status != 204 && announces_length(response.delivery)) {
    head += "Content-Length: " + QByteArray::number(body_size(response)) + "\r\n";
  }
  if (is_chunked(response.delivery)) head += "Transfer-Encoding: chunked\r\n";
  for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
  head += "Content-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
  return head;
}

// Writes one response's body to its socket as the socket drains (or one byte per tick when
// trickling), then closes the connection or holds it open. Lives as the socket's child.
class BodyWriter : public QObject {
 public:
  BodyWriter(QTcpSocket* socket, HttpTestServer::Response response)
      : QObject(socket), socket_(socket), response_(std::move(response)) {
    using Delivery = HttpTestServer::Delivery;
    const qint64 size = body_size(response_);
    const bool half = response_.delivery == Delivery::CutHalfway || response_.delivery == Delivery::StallHalfway ||
                      response_.delivery == Delivery::CutWithoutLength || response_.delivery == Delivery::ChunkedCut;
    end_ = half ? size / 2 : size;
    if (response_.delivery == Delivery::Raw) {
      socket_->write(response_.body);
      socket_->disconnectFromHost();
      finished_ = true;
      return;
    }
    if (response_.delivery == Delivery::HeaderFlood) {
      socket_->write("HTTP/1.1 200 OK\r\n");
      connect(&tick_, &QTimer::timeout, this, [this] { flood(); });
      tick_.start(kPieceTickMs);
      return;
    }
    socket_->write(head_of(response_));
    if (response_.delivery == Delivery::Trickle) {
      connect(&tick_, &QTimer::timeout, this, [this] { write_some(1); });
      tick_.start(response_.trickle_ms);
    } else {
      connect(&tick_, &QTimer::timeout, this, [this] {
        if (socket_->bytesToWrite() == 0) write_some(kPieceBytes);
      });
      tick_.start(is_chunked(response_.delivery) ? kChunkedPieceTickMs : kPieceTickMs);
      write_some(kPieceBytes);
    }
  }

 private:
  // Header lines, a piece at a time as the socket drains, until the client goes or the most.
  void flood() {
    if (socket_->bytesToWrite() > 0) return;
    QByteArray lines;
    for (int i = 0; i < 64; ++i) lines += "X-Flood-" + QByteArray::number(sent_ + i) + ": " + QByteArray(1000, 'f') + "\r\n";
    sent_ += 64;
    socket_->write(lines);
    if (sent_ * 1000 >= kMostFloodBytes) {
      tick_.stop();
      socket_->disconnectFromHost();
    }
  }

  QByteArray piece(qint64 size) const {
    return response_.generated_bytes > 0 ? HttpTestServer::pattern(sent_, size) : response_.body.mid(sent_, size);
  }

  // Writes the next piece of the body, of at most `piece_bytes`; after the last, ends the
  // response as its delivery says.
  void write_some(qint64 piece_bytes) {
    if (finished_) return;
    if (sent_ < end_) {
      const QByteArray bytes = piece(std::min(piece_bytes, end_ - sent_));
      sent_ += bytes.size();
      if (is_chunked(response_.delivery)) {
        socket_->write(QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n");
      } else {
        socket_->write(bytes);
      }
      if (sent_ < end_) return;
    }
    finished_ = true;
    tick_.stop();
    if (response_.delivery == HttpTestServer::Delivery::Chunked) socket_->write("0\r\n\r\n");
    if (response_.delivery != HttpTestServer::Delivery::StallHalfway) socket_->disconnectFromHost();
  }

  QTcpSocket* socket_;
  HttpTestServer::Response response_;
  qint64 sent_ = 0;
  qint64 end_ = 0;
  bool finished_ = false;
  QTimer tick_;
};

}  // namespace

HttpTestServer::HttpTestServer() {
  if (!server_.listen(QHostAddress::LocalHost, 0)) {
    ADD_FAILURE() << "cannot listen on 127.0.0.1: " << server_.errorString().toStdString();
  }
  connect(&server_, &QTcpServer::newConnection, this, &HttpTestServer::accept_connections);
}

HttpTestServer::~HttpTestServer() {
  for (const QPointer<QTcpSocket>& socket : sockets_) {
    if (socket) socket->abort();
  }
}

QString HttpTestServer::base_url() const {
  return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort());
}

void HttpTestServer::answer(const QString& path, Response response) { responses_[path] = std::move(response); }

int HttpTestServer::requests_for(const QString& path) const {
  int count = 0;
  for (const QByteArray& target : targets_) {
    if (QString::fromUtf8(target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'))) == path) {
      ++count;
    }
  }
  return count;
}

QByteArray HttpTestServer::pattern(qint64 offset, qint64 size) {
  QByteArray bytes(size, Qt::Uninitialized);
  for (qint64 i = 0; i < size; ++i) bytes[i] = static_cast<char>(((offset + i) * 31 + 7) % 256);
  return bytes;
}

void HttpTestServer::accept_connections() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    socket->setParent(this);
    sockets_ << socket;
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read_request(socket); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  }
}

void HttpTestServer::read_request(QTcpSocket* socket) {
  // Requests have no body, so a request is complete at its blank line. The whole request so far
  // is kept on the socket as a property, since one may arrive in pieces.
  QByteArray buffer = socket->property("request").toByteArray() + socket->readAll();
  const qsizetype end = buffer.indexOf("\r\n\r\n");
  if (end < 0) {
    socket->setProperty("request", buffer);
    return;
  }
  socket->setProperty("request", QByteArray());
  const QList<QByteArray> request_line = buffer.left(buffer.indexOf("\r\n")).split(' ');
  const QByteArray target = request_line.value(1);
  targets_ << target;
  const qsizetype query = target.indexOf('?');
  const QString path = QString::fromUtf8(query < 0 ? target : target.left(query));

  const Response response = responses_.value(path, Response{404, "not found", Delivery::Whole});
  if (response.delivery == Delivery::NeverAnswer) return;  // held open until the server goes
  new BodyWriter(socket, response);
}

QString refused_base_url() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  const quint16 port = probe.serverPort();
  probe.close();
  return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

}  // namespace kiosk::testing
