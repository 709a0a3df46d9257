#include "receipt/printer_connection.h"

#include "receipt/printer_address.h"

#include <QDeadlineTimer>
#include <QHostAddress>

namespace kiosk {
namespace {

// The printer answers a status request with one byte; anything it sends unasked (automatic
// status back, if someone turned it on) is read in bounded pieces and dropped.
constexpr qint64 kReadBufferBytes = 256;

QString hex_byte(std::uint8_t byte) { return QStringLiteral("0x%1").arg(byte, 2, 16, QLatin1Char('0')); }

}  // namespace

PrinterConnection::PrinterConnection(const QString& host, long long port, const PrinterLimits& limits)
    : limits_(limits) {
  if (port < 1 || port > 65535) {
    failure_ = QStringLiteral("Port %1 is out of range (1 to 65535)").arg(port);
    return;
  }
  // Only IPv4 addresses: printers on the store network are reached by IPv4, and a host name
  // would be looked up by a call that blocks without a limit before any of ours applies.
  if (!is_ipv4_address(host)) {
    failure_ = QStringLiteral("Printer address '%1' is not an IPv4 address (host names are not looked up)").arg(host);
    return;
  }
  socket_.setReadBufferSize(kReadBufferBytes);
  socket_.connectToHost(QHostAddress(host), static_cast<quint16>(port));
  if (!socket_.waitForConnected(limits_.connect_ms)) {
    fail(socket_.error() == QAbstractSocket::SocketTimeoutError
             ? QStringLiteral("Connecting timed out after %1 ms").arg(limits_.connect_ms)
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
  // waitForBytesWritten returns after each chunk, so loop until Qt's buffer is empty. Once the
  // system's buffers are full, the bytes leave only as fast as the printer reads them.
  const int limit_ms = limits_.write_ms + limits_.reading_ms(bytes.size());
  const QDeadlineTimer deadline(limit_ms);
  while (socket_.bytesToWrite() > 0) {
    const int remaining = static_cast<int>(deadline.remainingTime());
    if (remaining <= 0 || !socket_.waitForBytesWritten(remaining)) {
      // Qt's own wording for a time-out differs between versions; ours says which limit it was.
      const bool timed_out = remaining <= 0 || socket_.error() == QAbstractSocket::SocketTimeoutError ||
                             socket_.error() == QAbstractSocket::UnknownSocketError;
      fail(timed_out ? QStringLiteral("Write timed out after %1 ms").arg(limit_ms) : socket_.errorString());
      return false;
    }
  }
  return true;
}

std::optional<std::uint8_t> PrinterConnection::real_time_status(std::uint8_t n, int busy_ms) {
  if (!open_) return std::nullopt;
  socket_.readAll();
  const char request[] = {0x10, 0x04, static_cast<char>(n)};
  if (!write(QByteArray(request, sizeof request))) return std::nullopt;
  const int limit_ms = limits_.status_ms + busy_ms;
  const QDeadlineTimer deadline(limit_ms);
  while (socket_.bytesAvailable() == 0) {
    const int remaining = static_cast<int>(deadline.remainingTime());
    if (remaining <= 0 || !socket_.waitForReadyRead(remaining)) {
      const bool timed_out = remaining <= 0 || socket_.error() == QAbstractSocket::SocketTimeoutError ||
                             socket_.error() == QAbstractSocket::UnknownSocketError;
      fail(timed_out ? QStringLiteral("No answer to the status request DLE EOT %1 within %2 ms")
                           .arg(n)
                           .arg(limit_ms)
                     : socket_.errorString());
      return std::nullopt;
    }
  }
  char answer = 0;
  socket_.getChar(&answer);
  const auto byte = static_cast<std::uint8_t>(answer);
  if (!is_status_answer(byte)) {
    fail(QStringLiteral("Unexpected answer %1 to the status request DLE EOT %2").arg(hex_byte(byte)).arg(n));
    return std::nullopt;
  }
  return byte;
}

void PrinterConnection::fail(const QString& text) {
  failure_ = text;
  open_ = false;
  socket_.abort();
}

std::optional<PrinterStatus> ask_printer_status(PrinterConnection& connection, int busy_ms) {
  std::array<std::uint8_t, kStatusRequests.size()> answers{};
  for (std::size_t i = 0; i < kStatusRequests.size(); ++i) {
    const std::optional<std::uint8_t> answer = connection.real_time_status(kStatusRequests[i], i == 0 ? busy_ms : 0);
    if (!answer) return std::nullopt;
    answers[i] = *answer;
  }
  return decode_printer_status(answers[0], answers[1], answers[2]);
}

namespace {

PrintOutcome send_job(const QString& host, long long port, const std::vector<QByteArray>& writes,
                      const PrintOptions& options) {
  PrintOutcome outcome;
  PrinterConnection connection(host, port, options.limits);
  qint64 job_bytes = 0;
  for (const QByteArray& bytes : writes) job_bytes += bytes.size();
  // Before the job the printer may still be reading another kiosk's receipt, after it our own:
  // either way it answers once it has read that much.
  const int busy_ms = options.limits.reading_ms(job_bytes);
  // The status before the job and after it; a printer that cannot print gets nothing.
  const auto check = [&](bool before) {
    const QString when = before ? QStringLiteral(" before the job") : QStringLiteral(" after the job");
    const std::optional<PrinterStatus> status = ask_printer_status(connection, busy_ms);
    outcome.last_status = status;
    if (!status) {
      outcome.failure = connection.failure_text() + when;
      return false;
    }
    if (before && options.status_before) options.status_before(*status);
    outcome.paper_near_end = outcome.paper_near_end || status->paper_near_end;
    if (!can_print(*status)) {
      outcome.failure = QStringLiteral("Printer reports ") + status_words(*status) + when;
      return false;
    }
    return true;
  };

  if (!connection.is_open()) {
    outcome.failure = connection.failure_text();
    return outcome;
  }
  if (options.status_check && !check(true)) return outcome;
  for (const QByteArray& bytes : writes) {
    if (!connection.write(bytes)) {
      outcome.failure = connection.failure_text();
      return outcome;
    }
  }
  // DLE EOT is answered as soon as the printer reads it, after the whole job: this catches what
  // went wrong while the job was being received (cover opened, paper ran out, the printer
  // stopped reading), not a fault in the last lines still being printed.
  if (options.status_check) check(false);
  return outcome;
}

}  // namespace

PrintOutcome send_to_printer(const QString& host, long long port, const std::vector<QByteArray>& writes,
                             const PrintOptions& options) {
  const auto started = std::chrono::steady_clock::now();
  PrintOutcome outcome = send_job(host, port, writes, options);
  outcome.took = std::chrono::steady_clock::now() - started;
  return outcome;
}

}  // namespace kiosk
