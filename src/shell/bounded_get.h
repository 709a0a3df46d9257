#pragma once
// One HTTP/1.1 GET with limits, run to its end on a local event loop on the calling thread: a
// time without data, an overall deadline, a most number of body bytes, a most size of each
// answer's status line and headers, redirects followed by ourselves only within the origin asked
// (at most five), only identity bodies, and a body that counts as whole only when its end is
// proven (its Content-Length reached, or a chunked body's last chunk). The body of a 200 answer
// is handed to a sink piece by piece, never held whole. Spoken over our own socket rather than
// Qt's network access, so that every limit holds wherever the server stops or floods.

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <functional>

class QUrl;

namespace kiosk {

// Status line and header fields of one answer; honest servers send well under 2 KiB.
inline constexpr qint64 kMaxHeadBytes = 32 * 1024;
// Redirects followed for one request; a sixth is refused.
inline constexpr int kMaxRedirects = 5;

struct GetLimits {
  int idle_ms = 10000;      // abandoned after this long without any data
  int deadline_ms = 10000;  // abandoned after this long in all, redirects included
  qint64 max_bytes = 0;     // a body longer than this is refused (announced or as it arrives); exactly this is kept
  qint64 max_head_bytes = kMaxHeadBytes;  // an answer whose head alone is longer is refused
};

struct GetResult {
  enum class Failure {
    None,          // the transfer ended as HTTP allows: see `status`
    Network,       // no connection, a reset, an address we cannot ask: `detail` says which
    NoData,        // nothing arrived for idle_ms
    PastDeadline,  // not done within deadline_ms
    TooLarge,      // the body is (or was announced as) longer than max_bytes
    Incomplete,    // a 200 body cut short of its proven end: `detail` says how
    OtherOrigin,   // a redirect to another scheme, host or port; not followed
    TooManyRedirects,  // more than kMaxRedirects redirects
    RedirectLoop,      // a redirect back to an address already asked
    HeadTooLarge,      // status line and headers longer than max_head_bytes
    Encoded,           // a Content-Encoding other than identity: `detail` names it
    Malformed,         // an answer HTTP does not allow (a bad chunk size, a bad status line): `detail`
    Sink,              // the sink refused a piece: `detail` is its description
    Cancelled,         // the watcher asked to stop
  };
  int status = 0;  // HTTP status of the final answer; 0 when none arrived
  Failure failure = Failure::None;
  QString detail;
  qint64 body_bytes = 0;  // bytes handed to the sink
  int redirects = 0;      // redirects followed
  // True when the body's end is proven: it matched its Content-Length, or a chunked body ended
  // with its last chunk.
  bool length_known = false;

  // True when a 200 body arrived whole and the sink took all of it.
  bool complete() const { return failure == Failure::None && status == 200; }
};

// Receives each piece of a 200 body in order; returns an empty text to go on, or a description
// of why it cannot (the transfer then stops with Failure::Sink).
using BodySink = std::function<QString(QByteArrayView piece)>;

// Someone watching a transfer (a progress window): both optional, both called on the calling
// thread while the transfer runs. With a watcher that can cancel, the local event loop also
// delivers user input, so that its Cancel button can be pressed.
struct GetWatch {
  // After each piece of a 200 body: the bytes so far and the announced length (-1 when none).
  std::function<void(qint64 received, qint64 total)> progress;
  // Asked every 100 ms and after each piece; true stops the transfer with Failure::Cancelled.
  std::function<bool()> cancelled;
};

// Runs the GET. Other statuses than 200 (and redirects past the last) end the transfer at once,
// their bodies unread. Error texts have every form of `url` cut back to its path and `secret`
// masked, since the address may carry it as a query parameter. Never throws (a throwing sink is
// the caller's).
GetResult bounded_get(const QUrl& url, const GetLimits& limits, const BodySink& sink, const QString& secret,
                      const GetWatch& watch = {});

}  // namespace kiosk
