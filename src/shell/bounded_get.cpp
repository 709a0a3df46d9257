/*
 * Fetches one address over HTTP/1.1 on plain Qt sockets and hands the body to the caller's sink
 * piece by piece, within limits on time, head size and body size. `Exchange` runs a local event
 * loop: socket signals fill `pending_`, and `parse` feeds it to the step for the current phase
 * until that step needs more bytes. A redirect within the same origin starts again on a new
 * socket. Each ending goes through `finish`, which records the result once and stops the loop.
 */
#include "shell/bounded_get.h"

#include <QEventLoop>
#include <QList>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#if QT_CONFIG(ssl)
#include <QSslSocket>
#endif

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace kiosk {
namespace {

// Both the socket's own buffer limit and the most taken from it in one read, so a fast server
// cannot pile up the body in memory.
constexpr qint64 kPieceBytes = 64 * 1024;
constexpr qsizetype kMaxChunkLineBytes = 1024;
constexpr int kCancelPollMs = 100;

using Failure = GetResult::Failure;

// Error texts may quote the request address, which for the download carries the password:
// every form of that address is cut back to its path, and the password itself is masked.
QString without_secrets(QString text, const QUrl& url, const QString& secret) {
  // The addresses are replaced before the password: masking the password first would change the
  // address in the text, and its forms would no longer be found.
  const QString bare = url.adjusted(QUrl::RemoveQuery).toString();
  for (const QString& form : {url.toString(), url.toDisplayString(), QString::fromUtf8(url.toEncoded()),
                              QUrl::fromPercentEncoding(url.toEncoded())}) {
    // Replacing an empty string would insert the new text between all the characters, hence this
    // test and the one on the secret.
    if (!form.isEmpty()) text.replace(form, bare);
  }
  if (!secret.isEmpty()) {
    // The encoded form goes first. For a secret ending in a percent sign, masking the plain form
    // first would leave the "25" of its encoding behind.
    text.replace(QString::fromLatin1(QUrl::toPercentEncoding(secret)), QStringLiteral("***"));
    text.replace(secret, QStringLiteral("***"));
  }
  return text;
}

// Fills in the scheme's default, so that an https address without a port and one with port 443
// count as the same origin.
int port_of(const QUrl& url) {
  return url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
}

// Scheme, host and port must all agree, so a redirect from http to https on the same host is
// another origin.
bool same_origin(const QUrl& a, const QUrl& b) {
  return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
         a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && port_of(a) == port_of(b);
}

bool is_redirect(int status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

// A value from the server, as a failure's detail may quote it: short, and never the whole.
QString quoted(const QByteArray& value) {
  const QString text = QString::fromLatin1(value.left(40));
  return QLatin1Char('"') + text + (value.size() > 40 ? QStringLiteral("...\"") : QStringLiteral("\""));
}

// The request as it goes on the wire: origin-form target, Host, and only what we accept.
QByteArray request_bytes(const QUrl& url) {
  // What is left is path and query. An empty path still needs its slash: "?a=1" becomes "/?a=1".
  QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
  if (target.isEmpty() || target.front() != '/') target.prepend('/');
  QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
  // `QUrl::host` gives an IPv6 address without its brackets, and the Host field needs them to tell
  // the address from the port.
  if (host.contains(':')) host = '[' + host + ']';
  if (url.port() != -1) host += ':' + QByteArray::number(url.port());
  // Compression is declined because an encoded body is refused later, and the connection serves
  // this one request.
  return "GET " + target + " HTTP/1.1\r\nHost: " + host +
         "\r\nAccept-Encoding: identity\r\nConnection: close\r\nUser-Agent: kiosk-update\r\n\r\n";
}

// The status line and header fields of one answer.
struct Head {
  int status = 0;
  // A list and not a map: repeated fields must stay visible, since `content_length` compares them
  // all and `begin_chunked` refuses a second Transfer-Encoding.
  QList<std::pair<QByteArray, QByteArray>> fields;  // names in lower case, values trimmed

  // `name` must be in lower case, as the stored names are.
  QList<QByteArray> values(const QByteArray& name) const {
    QList<QByteArray> found;
    for (const auto& [field, value] : fields) {
      if (field == name) found << value;
    }
    return found;
  }
};

// "HTTP/1.x NNN reason" and "name: value" lines, up to the blank line (not included).
std::optional<Head> parse_head(const QByteArray& text, QString& why) {
  const QList<QByteArray> lines = text.split('\n');
  Head head;
  const QByteArray status_line = lines.front().trimmed();
  bool number = false;
  // The status sits at a fixed place: in "HTTP/1.1 204 No Content" the three characters from
  // position 9 are "204".
  head.status = status_line.mid(9, 3).toInt(&number);
  if (!status_line.startsWith("HTTP/1.") || status_line.size() < 12 || !number || head.status < 100 ||
      head.status > 599) {
    why = QStringLiteral("the answer does not start with an HTTP status line");
    return std::nullopt;
  }
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) {
      why = QStringLiteral("a header line without a name");
      return std::nullopt;
    }
    head.fields.append({line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
  }
  return head;
}

// The whole-number value of the Content-Length fields, all equal; -1 without any.
std::optional<qint64> content_length(const Head& head) {
  const QList<QByteArray> values = head.values("content-length");
  // Three results to keep apart: -1 for no such field, nullopt for an unusable one, else the
  // length.
  if (values.isEmpty()) return -1;
  bool number = false;
  const qint64 length = values.front().toLongLong(&number);
  // The conversion accepts a leading plus sign, which is not a valid length, so it is refused by
  // hand.
  if (!number || length < 0 || values.front().contains('+')) return std::nullopt;
  // Compared as text: "5" twice gives 5, while "5" with "6", or even with "05", is refused.
  for (const QByteArray& value : values) {
    if (value != values.front()) return std::nullopt;
  }
  return length;
}

// The first Content-Encoding other than identity, which was not asked for; empty when none.
QByteArray unasked_encoding(const Head& head) {
  for (const QByteArray& encoding : head.values("content-encoding")) {
    if (!encoding.isEmpty() && encoding.compare("identity", Qt::CaseInsensitive) != 0) return encoding;
  }
  return QByteArray();
}

// The chunk size before any extension: hexadecimal digits only, at most 15 of them.
std::optional<qint64> chunk_size(const QByteArray& line) {
  // "1a;x=1" is cut to "1a", which gives 26.
  const QByteArray digits = line.left(line.indexOf(';') < 0 ? line.size() : line.indexOf(';')).trimmed();
  // Fifteen hexadecimal digits stay below 2^60, so the value fits a qint64.
  if (digits.isEmpty() || digits.size() > 15) return std::nullopt;
  bool number = false;
  const qint64 size = digits.toLongLong(&number, 16);
  // The conversion alone would also take a sign or a "0x" prefix, so each character is checked as
  // well.
  const bool only_digits = std::all_of(digits.begin(), digits.end(), [](char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
  });
  if (!number || !only_digits) return std::nullopt;
  return size;
}

// One GET and the redirects it leads to, over sockets of our own, on one local event loop.
class Exchange {
 public:
  // `sink` and `watch` are kept as references and must outlive the object. One object serves one
  // `run`, as `finished_` and the result are not reset.
  Exchange(const GetLimits& limits, const BodySink& sink, const QString& secret, const GetWatch& watch)
      : limits_(limits), sink_(sink), secret_(secret), watch_(watch) {}

  GetResult run(const QUrl& url) {
    origin_ = url;
    // The first address counts as visited, so a redirect back to it is a loop. Fragments are
    // dropped here and in `redirect`, since they never reach the server.
    visited_.insert(url.adjusted(QUrl::RemoveFragment).toString(QUrl::FullyEncoded));
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop_, [this] { finish(Failure::PastDeadline); });
    // Started once for the whole exchange, redirects included, whereas `idle_` starts anew with
    // each hop and each piece read.
    deadline.start(limits_.deadline_ms);
    idle_.setSingleShot(true);
    QObject::connect(&idle_, &QTimer::timeout, &loop_, [this] { finish(Failure::NoData); });
    QTimer poll;
    if (watch_.cancelled) {
      QObject::connect(&poll, &QTimer::timeout, &loop_, [this] { check_cancelled(); });
      poll.start(kCancelPollMs);
    }
    start(url);
    // `start` may already have finished, for example on an address without a host, and a `quit`
    // before `exec` has no effect: the loop would then run with nothing to end it. User input is
    // let through when the caller can cancel, and held back otherwise.
    if (!finished_) loop_.exec(watch_.cancelled ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    return result_;
  }

 private:
  // Head leads to Body, BodyToClose or ChunkSize. Chunks go round ChunkSize, ChunkData and
  // ChunkEnd until a size of 0 leads to Trailer.
  enum class Phase { Head, Body, BodyToClose, ChunkSize, ChunkData, ChunkEnd, Trailer };

  // Begins the first hop and each redirect. It resets what belongs to one answer's parsing, while
  // the visited addresses, the redirect count and the deadline carry on.
  void start(const QUrl& url) {
    url_ = url;
    phase_ = Phase::Head;
    pending_.clear();
    head_bytes_ = 0;
    const bool https = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    if (!https && url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0) {
      return finish(Failure::Network, QStringLiteral("the address is neither http nor https"));
    }
    if (url.host().isEmpty()) return finish(Failure::Network, QStringLiteral("the address names no host"));
    if (socket_) {
      // The hop before: done with, but its signal may still be on the stack.
      QObject::disconnect(socket_.get(), nullptr, &loop_, nullptr);
      socket_->abort();
      retired_.push_back(std::move(socket_));
    }
    socket_ = make_socket(https);
    if (!socket_) return finish(Failure::Network, QStringLiteral("this system has no TLS for https"));
    // Running before the connection is made, so a host that does not answer, or a stalled TLS
    // handshake, is bounded too.
    idle_.start(limits_.idle_ms);
    QAbstractSocket* socket = socket_.get();
    socket->setReadBufferSize(kPieceBytes);
    // The handlers carry the socket they belong to, so that `read_from` and `closed` can ignore a
    // signal from an earlier hop.
    QObject::connect(socket, &QAbstractSocket::readyRead, &loop_, [this, socket] { read_from(socket); });
    QObject::connect(socket, &QAbstractSocket::disconnected, &loop_, [this, socket] { closed(socket); });
    QObject::connect(socket, &QAbstractSocket::errorOccurred, &loop_, [this, socket](QAbstractSocket::SocketError error) {
      // A server closing the connection is the expected end after "Connection: close", so `closed`
      // judges it by the phase and not as a network error.
      if (error == QAbstractSocket::RemoteHostClosedError) return closed(socket);
      if (socket == socket_.get()) finish(Failure::Network, without_secrets(socket->errorString(), url_, secret_));
    });
    const QByteArray request = request_bytes(url);
#if QT_CONFIG(ssl)
    if (https) {
      auto* tls = static_cast<QSslSocket*>(socket);
      // Written once the handshake is done, so the path and query travel encrypted.
      QObject::connect(tls, &QSslSocket::encrypted, &loop_, [tls, request] { tls->write(request); });
      tls->connectToHostEncrypted(url.host(), static_cast<quint16>(port_of(url)));
      return;
    }
#endif
    QObject::connect(socket, &QAbstractSocket::connected, &loop_, [socket, request] { socket->write(request); });
    socket->connectToHost(url.host(), static_cast<quint16>(port_of(url)));
  }

  static std::unique_ptr<QAbstractSocket> make_socket(bool https) {
    if (!https) return std::make_unique<QTcpSocket>();
#if QT_CONFIG(ssl)
    if (QSslSocket::supportsSsl()) return std::make_unique<QSslSocket>();
#endif
    return nullptr;
  }

  void finish(Failure failure, const QString& detail = QString()) {
    // The first outcome stands. `abort` below can emit `disconnected` at once and come back
    // through `closed`, which is why `finished_` is set before it.
    if (finished_) return;
    finished_ = true;
    result_.failure = failure;
    result_.detail = detail;
    idle_.stop();
    if (socket_) socket_->abort();
    loop_.quit();
  }

  void check_cancelled() {
    // Asked by the poll timer, for when no data arrives, and after each delivered piece, for when
    // data keeps the loop busy.
    if (!finished_ && watch_.cancelled && watch_.cancelled()) finish(Failure::Cancelled);
  }

  void read_from(QAbstractSocket* socket) {
    if (finished_ || socket != socket_.get()) return;
    // Both conditions are tested again each round, because `parse` may have finished the exchange
    // or moved on to a new socket. The old one stays valid in `retired_`.
    while (!finished_ && socket == socket_.get() && socket->bytesAvailable() > 0) {
      idle_.start(limits_.idle_ms);
      pending_ += socket->read(kPieceBytes);
      parse();
    }
  }

  // The connection ended: what was read so far decides whether that was the answer's end.
  void closed(QAbstractSocket* socket) {
    if (finished_ || socket != socket_.get()) return;
    // The last bytes may still be in the socket's buffer when it closes. They are used up first,
    // so an answer that they complete succeeds, and a redirect in them is followed.
    read_from(socket);
    if (finished_ || socket != socket_.get()) return;
    switch (phase_) {
      case Phase::Head:
        return finish(Failure::Network, QStringLiteral("the server closed the connection before its answer"));
      case Phase::Body:
        return finish(Failure::Incomplete, QStringLiteral("%1 of %2 bytes").arg(result_.body_bytes).arg(announced_));
      case Phase::BodyToClose:
        // Without a length or chunks, a full body cannot be told from one cut short, so it counts
        // as incomplete even though the sink has received its bytes.
        return finish(Failure::Incomplete, QStringLiteral("no Content-Length, and not chunked"));
      default:
        return finish(Failure::Incomplete,
                      QStringLiteral("the connection closed after %1 bytes, before the last chunk").arg(result_.body_bytes));
    }
  }

  // Takes from `pending_` what the phase can use, for as long as it makes progress.
  void parse() {
    // A step returns true when the next one may go on with what is left in `pending_`, and false
    // when it needs more bytes, the exchange is over or a new hop has begun.
    bool progress = true;
    while (progress && !finished_) {
      switch (phase_) {
        case Phase::Head: progress = take_head(); break;
        case Phase::Body:
        case Phase::BodyToClose:
        case Phase::ChunkData: progress = take_body(); break;
        case Phase::ChunkSize: progress = take_chunk_size(); break;
        case Phase::ChunkEnd: progress = take_chunk_end(); break;
        case Phase::Trailer: progress = take_trailer(); break;
      }
    }
  }

  bool take_head() {
    const qsizetype end = pending_.indexOf("\r\n\r\n");
    // Tested before the blank line is found, so a head that never ends is stopped as well. With a
    // limit of 100, 101 bytes without a blank line fail.
    if ((end < 0 ? head_bytes_ + pending_.size() : head_bytes_ + end + 4) > limits_.max_head_bytes) {
      finish(Failure::HeadTooLarge);
      return false;
    }
    if (end < 0) return false;
    QString why;
    const std::optional<Head> head = parse_head(pending_.left(end), why);
    head_bytes_ += end + 4;
    pending_.remove(0, end + 4);
    if (!head) {
      finish(Failure::Malformed, why);
      return false;
    }
    // Interim answers leave their size in `head_bytes_`, so an endless row of them runs into the
    // head limit.
    if (head->status < 200) return true;  // an interim answer; the real one follows
    // The trailer of a chunked body counts with the same field and starts from zero.
    head_bytes_ = 0;
    result_.status = head->status;
    if (is_redirect(head->status) && !head->values("location").isEmpty()) {
      redirect(head->values("location").front());
      return false;
    }
    if (head->status != 200) {
      // Failure::None says just that an answer came; the caller has to look at `status`. A
      // redirect without a Location ends here too.
      finish(Failure::None);  // its body is of no use
      return false;
    }
    return begin_body(*head);
  }

  void redirect(const QByteArray& location) {
    // A relative target is resolved against the current hop: "c" at "/a/b" leads to "/a/c". The
    // origin it must match is that of the first address.
    const QUrl target = url_.resolved(QUrl::fromEncoded(location, QUrl::StrictMode)).adjusted(QUrl::RemoveFragment);
    if (!target.isValid()) return finish(Failure::Malformed, QStringLiteral("a redirect to an address that is not valid"));
    if (!same_origin(origin_, target)) return finish(Failure::OtherOrigin);
    // Tested before the count goes up, so exactly kMaxRedirects redirects are followed and the
    // next one fails.
    if (result_.redirects == kMaxRedirects) return finish(Failure::TooManyRedirects);
    if (!visited_.insert(target.toString(QUrl::FullyEncoded)).second) return finish(Failure::RedirectLoop);
    ++result_.redirects;
    // Otherwise a failure on the next hop would be reported with the redirect's status.
    result_.status = 0;
    start(target);
  }

  // What the headers of a 200 answer say about its body; false when it is refused.
  bool begin_body(const Head& head) {
    if (const QByteArray encoding = unasked_encoding(head); !encoding.isEmpty()) {
      finish(Failure::Encoded, quoted(encoding));
      return false;
    }
    const std::optional<qint64> length = content_length(head);
    if (!length) {
      finish(Failure::Malformed, QStringLiteral("a Content-Length that is not one whole number"));
      return false;
    }
    const QList<QByteArray> transfer = head.values("transfer-encoding");
    if (!transfer.isEmpty()) return begin_chunked(transfer, *length);
    announced_ = *length;
    // An announced size over the limit is refused before the sink sees a byte. Without a length
    // this is -1, and `deliver` keeps the limit.
    if (announced_ > limits_.max_bytes) {
      finish(Failure::TooLarge);
      return false;
    }
    phase_ = announced_ < 0 ? Phase::BodyToClose : Phase::Body;
    body_left_ = announced_;
    // An empty body brings no bytes that would make `take_body` finish, so it is completed here.
    if (announced_ == 0) body_complete();
    return !finished_;
  }

  // Only chunked alone is understood, and never beside a Content-Length.
  bool begin_chunked(const QList<QByteArray>& transfer, qint64 length) {
    // A `length` of -1 means no Content-Length. Even a 0 beside chunked is refused, as the two
    // would disagree on where the body ends.
    if (transfer.size() != 1 || transfer.front().compare("chunked", Qt::CaseInsensitive) != 0 || length >= 0) {
      finish(Failure::Malformed, QStringLiteral("a Transfer-Encoding other than chunked alone: ") + quoted(transfer.join(", ")));
      return false;
    }
    phase_ = Phase::ChunkSize;
    return true;
  }

  // Hands on body bytes from `pending_`, up to the end of the length or chunk.
  bool take_body() {
    if (pending_.isEmpty()) return false;
    // With 1500 bytes pending and 1000 left in the chunk, 1000 are delivered and 500 stay for the
    // next phases.
    const qsizetype size = phase_ == Phase::BodyToClose ? pending_.size() : qsizetype(std::min<qint64>(pending_.size(), body_left_));
    if (!deliver(QByteArrayView(pending_).first(size))) return false;
    pending_.remove(0, size);
    if (phase_ == Phase::BodyToClose) return false;
    body_left_ -= size;
    if (body_left_ > 0) return false;
    if (phase_ == Phase::Body) {
      body_complete();
      return false;
    }
    phase_ = Phase::ChunkEnd;
    return true;
  }

  bool deliver(QByteArrayView piece) {
    // Checked before the call, so the sink never receives more than `max_bytes` in total.
    if (result_.body_bytes + piece.size() > limits_.max_bytes) {
      finish(Failure::TooLarge);
      return false;
    }
    // An empty string means the sink took the piece; any other text ends the exchange and becomes
    // its detail.
    const QString refusal = sink_(piece);
    if (!refusal.isEmpty()) {
      finish(Failure::Sink, refusal);
      return false;
    }
    result_.body_bytes += piece.size();
    // For a chunked body the announced length passed on is -1.
    if (watch_.progress) watch_.progress(result_.body_bytes, announced_);
    check_cancelled();
    return !finished_;
  }

  bool take_chunk_size() {
    const qsizetype end = pending_.indexOf("\r\n");
    // An unfinished line may wait for more bytes up to kMaxChunkLineBytes; beyond that it is
    // treated as a bad size.
    if (end < 0 && pending_.size() <= kMaxChunkLineBytes) return false;
    const std::optional<qint64> size = end < 0 ? std::nullopt : chunk_size(pending_.left(end));
    if (!size) {
      finish(Failure::Malformed, QStringLiteral("a bad chunk size: ") + quoted(pending_.left(end < 0 ? 40 : end)));
      return false;
    }
    pending_.remove(0, end + 2);
    // The size alone can exceed the limit, so the chunk is refused before its data arrives.
    if (result_.body_bytes + *size > limits_.max_bytes) {
      finish(Failure::TooLarge);
      return false;
    }
    body_left_ = *size;
    phase_ = *size == 0 ? Phase::Trailer : Phase::ChunkData;
    return true;
  }

  // The line break after a chunk's data is not part of the body. Anything else there means that
  // size and data disagree.
  bool take_chunk_end() {
    if (pending_.size() < 2) return false;
    if (!pending_.startsWith("\r\n")) {
      finish(Failure::Malformed, QStringLiteral("a chunk longer than its size"));
      return false;
    }
    pending_.remove(0, 2);
    phase_ = Phase::ChunkSize;
    return true;
  }

  // Trailer fields after the last chunk, bounded as a head is, up to the blank line.
  bool take_trailer() {
    const qsizetype end = pending_.indexOf("\r\n");
    if ((end < 0 ? head_bytes_ + pending_.size() : head_bytes_ + end + 2) > limits_.max_head_bytes) {
      finish(Failure::HeadTooLarge);
      return false;
    }
    if (end < 0) return false;
    head_bytes_ += end + 2;
    pending_.remove(0, end + 2);
    // An empty line ends the trailer. In "0\r\n\r\n" the size step takes the first three bytes,
    // and the line break left over is found at 0.
    if (end == 0) body_complete();
    return !finished_;
  }

  void body_complete() {
    // Set nowhere else in `Exchange`: the body ended where its length or its last chunk said, not
    // where the connection broke off.
    result_.length_known = true;
    finish(Failure::None);
  }

  GetLimits limits_;
  const BodySink& sink_;
  QString secret_;
  const GetWatch& watch_;
  QEventLoop loop_;
  QTimer idle_;
  QUrl origin_;
  QUrl url_;
  std::set<QString> visited_;
  std::unique_ptr<QAbstractSocket> socket_;
  std::vector<std::unique_ptr<QAbstractSocket>> retired_;  // earlier hops, let go of once the loop is done
  Phase phase_ = Phase::Head;
  QByteArray pending_;      // read and not yet used
  qint64 head_bytes_ = 0;   // of the answer's head (or trailer) so far
  qint64 announced_ = -1;   // Content-Length, -1 when none
  qint64 body_left_ = 0;    // of the length or the chunk
  bool finished_ = false;
  GetResult result_;
};

}  // namespace

// Blocks the caller until the exchange is over, while timers and other events of the thread are
// still handled by the local loop.
GetResult bounded_get(const QUrl& url, const GetLimits& limits, const BodySink& sink, const QString& secret,
                      const GetWatch& watch) {
  return Exchange(limits, sink, secret, watch).run(url);
}

}  // namespace kiosk
