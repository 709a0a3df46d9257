#include "receipt/printer_connection.h"

#include <QDeadlineTimer>

namespace kiosk {

PrinterConnection::PrinterConnection(const QString& host, long long port) {
  if (port < 1 || port > 65535) {
    failure_ = QStringLiteral("Port %1 is out of range (1 to 65535)").arg(port);
    return;
  }
  // Only IPv4: printers on the store network are reached by IPv4, and a name that also resolves
  // to IPv6 must not be tried over IPv6 first.
  socket_.connectToHost(host, static_cast<quint16>(port), QIODevice::ReadWrite, QAbstractSocket::IPv4Protocol);
  // The limit covers the TCP handshake after the name lookup; a lookup of a name is blocking and
  // has the resolver's own limits.
  if (!socket_.waitForConnected(kTimeLimitMs)) {
    fail(socket_.error() == QAbstractSocket::SocketTimeoutError
             ? QStringLiteral("Connecting timed out after %1 ms").arg(kTimeLimitMs)
             : socket_.errorString());
    return;
  }
  open_ = true;
}

PrinterConnection::~PrinterConnection() {
  // After a successful write Qt's buffer is empty and abort() is an ordinary close (the system
  // still delivers what it holds); after a failed one it drops what is left instead of waiting for
  // an event loop that will never flush it.
  socket_.abort();
}

bool PrinterConnection::write(const QByteArray& bytes) {
  if (!open_) return false;
  if (bytes.isEmpty()) return true;
  if (socket_.write(bytes) != bytes.size()) {
    fail(socket_.errorString());
    return false;
  }
  // waitForBytesWritten returns after each chunk, so loop until Qt's buffer is empty.
  const QDeadlineTimer deadline(kTimeLimitMs);
  while (socket_.bytesToWrite() > 0) {
    const int remaining = static_cast<int>(deadline.remainingTime());
    if (remaining <= 0 || !socket_.waitForBytesWritten(remaining)) {
      // Qt's own wording for a time-out differs between versions; ours says which limit it was.
      const bool timed_out = remaining <= 0 || socket_.error() == QAbstractSocket::SocketTimeoutError ||
                             socket_.error() == QAbstractSocket::UnknownSocketError;
      fail(timed_out ? QStringLiteral("Write timed out after %1 ms").arg(kTimeLimitMs) : socket_.errorString());
      return false;
    }
  }
  return true;
}

void PrinterConnection::fail(const QString& text) {
  failure_ = text;
  open_ = false;
  socket_.abort();
}

std::optional<QString> send_to_printer(const QString& host, long long port, const std::vector<QByteArray>& writes) {
  PrinterConnection connection(host, port);
  if (!connection.is_open()) return connection.failure_text();
  for (const QByteArray& bytes : writes) {
    if (!connection.write(bytes)) return connection.failure_text();
  }
  return std::nullopt;
}

}  // namespace kiosk
