#include "support/http_test_server.h"

#include <QHostAddress>

#include <gtest/gtest.h>

namespace kiosk::testing {
namespace {

QByteArray reason_phrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

QByteArray head_of(const HttpTestServer::Response& response) {
  QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason_phrase(response.status) + "\r\n";
  if (response.status != 204) head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
  head += "Content-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
  return head;
}

}  // namespace

HttpTestServer::HttpTestServer() {
  if (!server_.listen(QHostAddress::LocalHost, 0)) {
    ADD_FAILURE() << "cannot listen on 127.0.0.1: " << server_.errorString().toStdString();
  }
  connect(&server_, &QTcpServer::newConnection, this, &HttpTestServer::accept_connections);
}

HttpTestServer::~HttpTestServer() {
  for (const QPointer<QTcpSocket>& socket : held_open_) {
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

void HttpTestServer::accept_connections() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    socket->setParent(this);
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
  switch (response.delivery) {
    case Delivery::Whole:
      socket->write(head_of(response) + response.body);
      socket->disconnectFromHost();
      break;
    case Delivery::CutHalfway:
      socket->write(head_of(response) + response.body.left(response.body.size() / 2));
      socket->disconnectFromHost();
      break;
    case Delivery::StallHalfway:
      socket->write(head_of(response) + response.body.left(response.body.size() / 2));
      held_open_ << socket;
      break;
    case Delivery::NeverAnswer:
      held_open_ << socket;
      break;
  }
}

QString refused_base_url() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  const quint16 port = probe.serverPort();
  probe.close();
  return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

}  // namespace kiosk::testing
