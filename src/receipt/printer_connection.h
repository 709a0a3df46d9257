#pragma once
// PrinterConnection: one IPv4 TCP connection to a receipt printer, for one receipt. Connecting,
// each write and each status answer have their own limit (PrinterLimits); the connection is
// closed when the object goes, on every path. Used with blocking waits, which hold the calling
// thread for at most those limits (the kiosk's receipts go on a sending thread of their own,
// kiosk-config's test print on its main thread).

#include "receipt/printer_limits.h"
#include "receipt/printer_status.h"

#include <QByteArray>
#include <QString>
#include <QTcpSocket>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kiosk {

class PrinterConnection {
 public:
  // Connects to `host` at `port`. The host must be an IPv4 address: a host name is refused
  // without a look-up, since a name look-up blocks with no limit of ours. A port outside
  // 1..65535 is refused too. Either is a failure like any other: check is_open() afterwards.
  PrinterConnection(const QString& host, long long port, const PrinterLimits& limits = {});
  ~PrinterConnection();
  PrinterConnection(const PrinterConnection&) = delete;
  PrinterConnection& operator=(const PrinterConnection&) = delete;

  bool is_open() const { return open_; }
  // Hands all of `bytes` to the operating system within the write limit and the time a printer
  // at the slowest speed takes to read them. False on failure; the connection is then no longer
  // open.
  bool write(const QByteArray& bytes);
  // Sends DLE EOT `n` and gives the one-byte answer, which must look like a status answer
  // (is_status_answer). Bytes the printer sent earlier unasked are dropped first. nullopt when
  // no such answer came within the status limit and `busy_ms` more (the time the printer may
  // still be reading what came before the request) or the connection failed; the connection is
  // then no longer open.
  std::optional<std::uint8_t> real_time_status(std::uint8_t n, int busy_ms = 0);
  // Why connecting, the last write or the last status request failed, in English (for example
  // "Connection refused").
  QString failure_text() const { return failure_; }

 private:
  void fail(const QString& text);

  PrinterLimits limits_;
  QTcpSocket socket_;
  bool open_ = false;
  QString failure_;
};

// The printer's status from the three real-time requests (kStatusRequests), or nullopt with the
// connection's failure text set. The first answer may take `busy_ms` longer than the others.
std::optional<PrinterStatus> ask_printer_status(PrinterConnection& connection, int busy_ms = 0);

struct PrintOptions {
  PrinterLimits limits;
  // Ask the printer's status before and after the job. Off for printers that cannot answer.
  bool status_check = true;
  // Called with the status asked before the job, before anything is printed.
  std::function<void(const PrinterStatus&)> status_before;
};

struct PrintOutcome {
  std::optional<QString> failure;  // nullopt: the printer took the job and reported no fault
  bool paper_near_end = false;     // reported before or after the job; no failure
  // The answer of the last status request (nullopt when that request got none, or none was
  // asked: the status check is off, or the connection failed first).
  std::optional<PrinterStatus> last_status;
  std::chrono::duration<double> took{};  // from the start of connecting to the end of the job
};

// Sends `writes` in order over one new connection and closes it. With the status check, the
// printer is asked before the job (a printer that cannot print gets nothing) and again after it
// (a fault that arose meanwhile, or a printer that took the bytes but stopped answering, is a
// failure too). Both questions wait the job's reading time at the slowest supported speed on top
// of the status limit: the answer after the job comes only once the printer has read all of it,
// and the one before may wait while the printer reads another kiosk's job (a printer serves one
// connection at a time), so a slow or shared printer is never taken for a broken one. The failure text names the cause, for example "Printer reports cover open before
// the job". The kiosk's receipts and kiosk-config's test print both go through here.
PrintOutcome send_to_printer(const QString& host, long long port, const std::vector<QByteArray>& writes,
                             const PrintOptions& options = {});

}  // namespace kiosk
