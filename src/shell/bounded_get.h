#pragma once
// One HTTP GET with limits, run to its end on a local event loop on the calling thread: a
// time without data, an overall deadline, a most number of body bytes, redirects followed only
// within the origin asked, and a body that counts as whole only when its length is known to
// match (or, chunked, is reported as of unproven end). The body of a 200 answer is handed to a
// sink piece by piece, never held whole.

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <functional>

class QUrl;

namespace kiosk {

struct GetLimits {
  int idle_ms = 10000;      // abandoned after this long without any data
  int deadline_ms = 10000;  // abandoned after this long in all
  qint64 max_bytes = 0;     // a body longer than this is refused (announced or as it arrives)
};

struct GetResult {
  enum class Failure {
    None,         // the transfer ended as HTTP allows: see `status`
    Network,      // no connection, a reset, a protocol error: `detail` says which
    NoData,       // nothing arrived for idle_ms
    PastDeadline, // not done within deadline_ms
    TooLarge,     // the body is (or was announced as) longer than max_bytes
    Incomplete,   // a 200 body shorter than its Content-Length, or ended only by the connection closing
    OtherOrigin,  // a redirect to another scheme, host or port; not followed
    Sink,         // the sink refused a piece: `detail` is its description
  };
  int status = 0;  // HTTP status of the final answer; 0 when none arrived
  Failure failure = Failure::None;
  QString detail;
  qint64 body_bytes = 0;  // bytes handed to the sink
  // True when the body's end is proven: it matched its Content-Length (or an HTTP/2 stream
  // ended). A chunked body is not: Qt takes a connection closed at a chunk boundary for the
  // end, so only what the caller knows of the content (a signature) can prove it whole.
  bool length_known = false;

  // True when a 200 body arrived whole and the sink took all of it.
  bool complete() const { return failure == Failure::None && status == 200; }
};

// Receives each piece of a 200 body in order; returns an empty text to go on, or a description
// of why it cannot (the transfer then stops with Failure::Sink).
using BodySink = std::function<QString(QByteArrayView piece)>;

// Runs the GET. Other statuses than 200 end the transfer at once, their bodies unread. Qt's
// error texts have every form of `url` cut back to its path and `secret` masked, since the
// address may carry it as a query parameter. Never throws (a throwing sink is the caller's).
GetResult bounded_get(const QUrl& url, const GetLimits& limits, const BodySink& sink, const QString& secret);

}  // namespace kiosk
