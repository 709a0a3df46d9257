#pragma once
// CapturingPrinter: a stand-in network receipt printer for tests, a small model of an ESC/POS
// printer. A TCP server on 127.0.0.1 at a free port, running on a thread of its own, that records
// the print job each connection sends and answers the real-time status requests (DLE EOT n) in it
// as a real printer in its state would.
//
// It must not run on the test's thread: print_receipt (and so process_checkin and the kiosk's
// flows) blocks the GUI thread in QTcpSocket::waitFor* calls while it sends, so a server that
// needs the GUI thread's event loop would never read.
//
// Use:
//   kiosk::testing::CapturingPrinter printer;                      // listening once constructed
//   processor.print_receipt(7, text, barcode, printer.ip(), printer.port());
//   ASSERT_TRUE(printer.wait_for_connections(1));                  // the receipt has fully arrived
//   QByteArray job = printer.connections().at(0).bytes;
//   EXPECT_TRUE(testing::prints_receipt(job, 7, text, true));      // printed_receipt.h
// A receipt with a barcode also needs the font: testing::receipt_font_path() (receipt_font.h).
//
// Behaviours (chosen at construction):
//   Capture          accepts every connection and records it until the sender closes.
//   Refuse           nothing listens: the port is held by a bound socket that never listens, so
//                    every connection attempt is refused at once (no thread runs).
//   NeverAnswer      listens with a backlog of one that the printer fills itself and never
//                    accepts, so a connection attempt gets no answer at all and runs into the
//                    sender's connect time limit (Linux drops such attempts; no thread runs).
//   CloseAfter       records the first `byte_limit` bytes of each connection, then closes it
//                    (a sender with more to send sees the connection reset).
//   StopReadingAfter records the first `byte_limit` bytes, then never reads again and keeps the
//                    connection open until the printer is destroyed; a sender with more than the
//                    system's buffers hold runs into its write time limit. That connection counts
//                    as finished only at destruction, and later connections wait in the backlog.
// Connections are served one at a time, in the order they arrive, as a real printer does.
//
// Speed (chosen at construction): 0 reads as fast as the system delivers; a number of bytes per
// second reads no faster, as a printer reads its network data only as fast as it prints. The
// status requests inside a job are then answered only once everything before them was read.
//
// States (the printer's answers to DLE EOT 1, 2 and 4):
//   Ready, PaperNearEnd, PaperEnd, CoverOpen, Offline, Error  answer as such a printer does;
//   Silent  reads everything and answers no status request, like a printer without status;
//   Garbled answers every status request with 'A', which no status byte can be;
//   CoverOpensDuringJob  answers the first three requests of a connection as Ready, then as
//           CoverOpen (someone opened it while the job came in).
// A DLE EOT inside raster data (GS v 0) is data, as it is to a real printer.

#include <QByteArray>
#include <QString>
#include <QTcpSocket>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QTcpServer;
class QThread;

namespace kiosk::testing {

class CapturingPrinter {
 public:
  enum class Behaviour { Capture, Refuse, NeverAnswer, CloseAfter, StopReadingAfter };
  enum class State {
    Ready, PaperNearEnd, PaperEnd, CoverOpen, Offline, Error, Silent, Garbled, CoverOpensDuringJob
  };

  struct Connection {
    QByteArray bytes;                // the print job: everything recorded but the status requests
    std::vector<int> status_requests;  // the n of each DLE EOT n, in arrival order
    bool finished = false;           // the sender closed, or the printer closed it
  };

  // Listening (or refusing) once the constructor returns. `byte_limit` is used by CloseAfter and
  // StopReadingAfter only, and counts every byte read, status requests included.
  explicit CapturingPrinter(Behaviour behaviour = Behaviour::Capture, qint64 byte_limit = 0,
                            State state = State::Ready, qint64 reading_bytes_per_s = 0);
  explicit CapturingPrinter(State state) : CapturingPrinter(Behaviour::Capture, 0, state) {}
  // A ready printer that reads (and so prints) at most `reading_bytes_per_s`.
  static std::unique_ptr<CapturingPrinter> slow(qint64 reading_bytes_per_s) {
    return std::make_unique<CapturingPrinter>(Behaviour::Capture, 0, State::Ready, reading_bytes_per_s);
  }
  ~CapturingPrinter();  // stops the thread and closes every socket
  CapturingPrinter(const CapturingPrinter&) = delete;
  CapturingPrinter& operator=(const CapturingPrinter&) = delete;

  QString ip() const { return QStringLiteral("127.0.0.1"); }
  quint16 port() const { return port_; }

  // Blocks the calling thread (no event loop runs) until at least `count` connections have
  // finished. False when the limit passes first.
  bool wait_for_connections(int count, int timeout_ms = 10000) const;
  // Every connection accepted so far, finished or not, in the order they arrived.
  std::vector<Connection> connections() const;

 private:
  void serve();
  void serve_connection(QTcpSocket& socket);
  // Takes what can be parsed from `pending`: status requests are answered and noted, everything
  // else goes to the job. Leaves an incomplete command at its end in `pending`.
  void parse(std::size_t index, QByteArray& pending, qint64& raster_left, QTcpSocket& socket);
  void append(std::size_t index, const QByteArray& bytes, bool finished, std::optional<int> status_request = {});

  const Behaviour behaviour_;
  const State state_;
  const qint64 byte_limit_;
  const qint64 reading_bytes_per_s_;
  quint16 port_ = 0;
  std::atomic<bool> stopping_{false};
  std::unique_ptr<QThread> thread_;
  std::unique_ptr<QTcpSocket> refusing_socket_;
  std::unique_ptr<QTcpServer> silent_server_;
  std::unique_ptr<QTcpSocket> backlog_filler_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Connection> connections_;
};

}  // namespace kiosk::testing
