#include "support/capturing_printer.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QThread>

#include <algorithm>
#include <chrono>

namespace kiosk::testing {
namespace {

constexpr int kPollMs = 20;  // how soon the thread notices it is being stopped
// Qt reads from the system in chunks of at most this, so "stop reading" stops close to the limit.
constexpr qint64 kReadBufferBytes = 64 * 1024;

const QByteArray kRasterHeader("\x1D\x76\x30\x00", 4);
constexpr char kDle = 0x10;
constexpr char kEot = 0x04;
constexpr char kGs = 0x1D;
constexpr qsizetype kRasterHeaderSize = 8;

// The byte a printer in `state` answers to DLE EOT n: fixed bits 1 and 4, plus the state's own.
std::optional<char> status_answer(CapturingPrinter::State state, int n) {
  using State = CapturingPrinter::State;
  if (state == State::Silent) return std::nullopt;
  if (state == State::Garbled) return 'A';
  int bits = 0x12;
  const bool offline = state == State::PaperEnd || state == State::CoverOpen || state == State::Offline ||
                       state == State::Error;
  if (n == 1 && offline) bits |= 0x08;
  if (n == 2 && state == State::CoverOpen) bits |= 0x04;
  if (n == 2 && state == State::PaperEnd) bits |= 0x20;
  if (n == 2 && state == State::Error) bits |= 0x40;
  if (n == 4 && state == State::PaperNearEnd) bits |= 0x0C;
  if (n == 4 && state == State::PaperEnd) bits |= 0x60;
  return static_cast<char>(bits);
}

}  // namespace

CapturingPrinter::CapturingPrinter(Behaviour behaviour, qint64 byte_limit, State state, qint64 reading_bytes_per_s)
    : behaviour_(behaviour), state_(state), byte_limit_(byte_limit), reading_bytes_per_s_(reading_bytes_per_s) {
  if (behaviour_ == Behaviour::Refuse) {
    // A bound socket that never listens holds the port, so nobody else can take it, and the
    // system answers every connection attempt with a reset.
    refusing_socket_ = std::make_unique<QTcpSocket>();
    if (refusing_socket_->bind(QHostAddress::LocalHost, 0)) port_ = refusing_socket_->localPort();
    return;
  }
  if (behaviour_ == Behaviour::NeverAnswer) {
    // The system completes the handshake of one connection for a backlog of 0 and then drops
    // further attempts unanswered; the printer's own connection takes that one place.
    silent_server_ = std::make_unique<QTcpServer>();
    silent_server_->setListenBacklogSize(0);
    if (!silent_server_->listen(QHostAddress::LocalHost, 0)) return;
    silent_server_->pauseAccepting();
    port_ = silent_server_->serverPort();
    backlog_filler_ = std::make_unique<QTcpSocket>();
    backlog_filler_->connectToHost(QHostAddress::LocalHost, port_);
    backlog_filler_->waitForConnected(kPollMs * 50);
    return;
  }
  quint16 port = 0;
  bool started = false;
  thread_.reset(QThread::create([this, &port, &started] {
    QTcpServer server;
    const bool listening = server.listen(QHostAddress::LocalHost, 0);
    {
      std::lock_guard lock(mutex_);
      port = listening ? server.serverPort() : 0;
      started = true;
    }
    changed_.notify_all();
    if (!listening) return;
    while (!stopping_) {
      // Qt takes every connection the system holds at once: those that came while one was served
      // wait in its own queue, where waitForNewConnection does not look.
      if (!server.hasPendingConnections() && !server.waitForNewConnection(kPollMs)) continue;
      std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
      if (socket) serve_connection(*socket);
    }
  }));
  thread_->start();
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return started; });
  port_ = port;
}

CapturingPrinter::~CapturingPrinter() {
  stopping_ = true;
  if (thread_) thread_->wait();
}

void CapturingPrinter::serve_connection(QTcpSocket& socket) {
  std::size_t index = 0;
  {
    std::lock_guard lock(mutex_);
    connections_.push_back({});
    index = connections_.size() - 1;
  }
  changed_.notify_all();
  socket.setReadBufferSize(kReadBufferBytes);
  const bool limited = behaviour_ != Behaviour::Capture;
  qint64 recorded = 0;
  QByteArray pending;
  qint64 raster_left = 0;
  QElapsedTimer reading;
  reading.start();
  while (!stopping_) {
    if (limited && recorded >= byte_limit_) {
      if (behaviour_ == Behaviour::CloseAfter) {
        socket.abort();
        break;
      }
      QThread::msleep(kPollMs);  // StopReadingAfter: hold the connection without reading
      continue;
    }
    if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(kPollMs)) {
      if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0) break;  // sender closed
      continue;
    }
    qint64 wanted = socket.bytesAvailable();
    if (limited) wanted = std::min(wanted, byte_limit_ - recorded);
    if (reading_bytes_per_s_ > 0) {
      // No faster than the speed: what it allows by now, less what was read already.
      wanted = std::min(wanted, reading_bytes_per_s_ * reading.elapsed() / 1000 - recorded);
      if (wanted <= 0) {
        QThread::msleep(5);
        continue;
      }
    }
    const QByteArray chunk = socket.read(wanted);
    recorded += chunk.size();
    pending += chunk;
    parse(index, pending, raster_left, socket);
  }
  append(index, pending, true);  // an incomplete command at the end is job bytes as they came
}

void CapturingPrinter::parse(std::size_t index, QByteArray& pending, qint64& raster_left, QTcpSocket& socket) {
  QByteArray job;
  qsizetype i = 0;
  while (i < pending.size()) {
    if (raster_left > 0) {
      const qsizetype take = static_cast<qsizetype>(std::min<qint64>(raster_left, pending.size() - i));
      job += pending.mid(i, take);
      raster_left -= take;
      i += take;
      continue;
    }
    const char byte = pending[i];
    if (byte == kDle || byte == kGs) {
      const qsizetype needed = byte == kDle ? 3 : kRasterHeaderSize;
      if (pending.size() - i < 2 || (pending[i + 1] == (byte == kDle ? kEot : '\x76') && pending.size() - i < needed)) {
        break;  // the rest of the command has not arrived yet
      }
      if (byte == kDle && pending[i + 1] == kEot) {
        const int n = static_cast<uchar>(pending[i + 2]);
        append(index, job, false, n);
        job.clear();
        State state = state_;
        if (state == State::CoverOpensDuringJob) {
          std::lock_guard lock(mutex_);
          state = connections_[index].status_requests.size() <= 3 ? State::Ready : State::CoverOpen;
        }
        if (const std::optional<char> answer = status_answer(state, n)) {
          const char bytes[] = {*answer};
          socket.write(bytes, 1);
          socket.waitForBytesWritten(kPollMs * 50);
        }
        i += 3;
        continue;
      }
      if (byte == kGs && pending.mid(i, 4) == kRasterHeader) {
        const auto le16 = [&](qsizetype at) {
          return static_cast<uchar>(pending[at]) | static_cast<uchar>(pending[at + 1]) << 8;
        };
        raster_left = static_cast<qint64>(le16(i + 4)) * le16(i + 6);
        job += pending.mid(i, kRasterHeaderSize);
        i += kRasterHeaderSize;
        continue;
      }
    }
    job += byte;
    ++i;
  }
  pending.remove(0, i);
  append(index, job, false);
}

void CapturingPrinter::append(std::size_t index, const QByteArray& bytes, bool finished,
                              std::optional<int> status_request) {
  {
    std::lock_guard lock(mutex_);
    connections_[index].bytes += bytes;
    if (status_request) connections_[index].status_requests.push_back(*status_request);
    connections_[index].finished = connections_[index].finished || finished;
  }
  changed_.notify_all();
}

bool CapturingPrinter::wait_for_connections(int count, int timeout_ms) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
    return std::count_if(connections_.begin(), connections_.end(), [](const Connection& c) { return c.finished; }) >=
           count;
  });
}

std::vector<CapturingPrinter::Connection> CapturingPrinter::connections() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

}  // namespace kiosk::testing
