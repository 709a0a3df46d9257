#pragma once
// PrinterConnection: one IPv4 TCP connection to a receipt printer, for one receipt. Connecting and
// each write have a 5 s limit; the connection is closed when the object goes, on every path.
// Used on the GUI thread with blocking waits, which hold the screen for at most those limits.

#include <QByteArray>
#include <QString>
#include <QTcpSocket>

#include <optional>
#include <vector>

namespace kiosk {

class PrinterConnection {
 public:
  static constexpr int kTimeLimitMs = 5000;

  // Connects to `host` (an IPv4 address or a host name, resolved to IPv4 only) at `port`. A port
  // outside 1..65535 is a failure like any other. Check is_open() afterwards.
  PrinterConnection(const QString& host, long long port);
  ~PrinterConnection();
  PrinterConnection(const PrinterConnection&) = delete;
  PrinterConnection& operator=(const PrinterConnection&) = delete;

  bool is_open() const { return open_; }
  // Hands all of `bytes` to the operating system within the time limit. False on failure; the
  // connection is then no longer open.
  bool write(const QByteArray& bytes);
  // Why connecting or the last write failed, in English (for example "Connection refused").
  QString failure_text() const { return failure_; }

 private:
  void fail(const QString& text);

  QTcpSocket socket_;
  bool open_ = false;
  QString failure_;
};

// Sends `writes` in order over one new connection and closes it. nullopt on success, otherwise
// the failure text. The kiosk's receipts and kiosk-config's test print both go through here.
std::optional<QString> send_to_printer(const QString& host, long long port, const std::vector<QByteArray>& writes);

}  // namespace kiosk
