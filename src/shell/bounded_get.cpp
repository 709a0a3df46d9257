#include "shell/bounded_get.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace kiosk {
namespace {

constexpr qint64 kPieceBytes = 64 * 1024;
constexpr int kMaxRedirects = 5;

// Qt's error texts may quote the request address, which for the download carries the password:
// every form of that address is cut back to its path, and the password itself is masked.
QString without_secrets(QString text, const QUrl& url, const QString& secret) {
  const QString bare = url.adjusted(QUrl::RemoveQuery).toString();
  for (const QString& form : {url.toString(), url.toDisplayString(), QString::fromUtf8(url.toEncoded()),
                              QUrl::fromPercentEncoding(url.toEncoded())}) {
    if (!form.isEmpty()) text.replace(form, bare);
  }
  if (!secret.isEmpty()) {
    text.replace(QString::fromLatin1(QUrl::toPercentEncoding(secret)), QStringLiteral("***"));
    text.replace(secret, QStringLiteral("***"));
  }
  return text;
}

bool same_origin(const QUrl& a, const QUrl& b) {
  const auto default_port = [](const QUrl& url) {
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
  };
  return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
         a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(default_port(a)) == b.port(default_port(b));
}

int status_of(const QNetworkReply* reply) {
  return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

}  // namespace

GetResult bounded_get(const QUrl& url, const GetLimits& limits, const BodySink& sink, const QString& secret) {
  QNetworkAccessManager manager;
  QNetworkRequest request(url);
  request.setTransferTimeout(limits.idle_ms);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
  request.setMaximumRedirectsAllowed(kMaxRedirects);
  // Left to itself Qt asks for compressed bodies and then drops the Content-Length of what it
  // unpacks, so a whole body could no longer be told from a cut one.
  request.setRawHeader("Accept-Encoding", "identity");
  // No read buffer limit: Qt loses a reply whose connection closes while its reading is held
  // back. Memory stays bounded all the same, since every readyRead below drains what arrived,
  // on the thread that reads the socket, before the next read.
  QNetworkReply* reply = manager.get(request);  // owned by the manager

  GetResult result;
  bool stopped = false;
  const auto stop = [&](GetResult::Failure failure, const QString& detail = QString()) {
    if (stopped) return;
    stopped = true;
    result.status = status_of(reply);
    result.failure = failure;
    result.detail = detail;
    reply->abort();
  };
  const auto drain = [&] {
    while (!stopped && reply->bytesAvailable() > 0) {
      if (status_of(reply) != 200) return stop(GetResult::Failure::None);
      const QByteArray piece = reply->read(kPieceBytes);
      if (result.body_bytes + piece.size() > limits.max_bytes) return stop(GetResult::Failure::TooLarge);
      const QString refusal = sink(piece);
      if (!refusal.isEmpty()) return stop(GetResult::Failure::Sink, refusal);
      result.body_bytes += piece.size();
    }
  };

  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QObject::connect(reply, &QNetworkReply::redirected, &loop, [&](const QUrl& target) {
    if (same_origin(url, reply->url().resolved(target))) {
      emit reply->redirectAllowed();
    } else {
      stop(GetResult::Failure::OtherOrigin);
    }
  });
  QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
    const int status = status_of(reply);
    // A redirect is decided on in `redirected`, which Qt signals after these headers.
    const bool redirect = status >= 300 && status < 400 && reply->hasRawHeader("Location");
    if (status == 0 || redirect) return;
    if (status != 200) return stop(GetResult::Failure::None);  // its body is of no use
    bool known = false;
    const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (known && announced > limits.max_bytes) stop(GetResult::Failure::TooLarge);
  });
  QObject::connect(reply, &QNetworkReply::readyRead, &loop, drain);
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, &loop, [&] { stop(GetResult::Failure::PastDeadline); });
  deadline.start(limits.deadline_ms);
  if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  if (stopped) return result;

  drain();
  if (stopped) return result;
  result.status = status_of(reply);
  const QNetworkReply::NetworkError error = reply->error();
  if (error != QNetworkReply::NoError) {
    // A status other than 200 is an answer, whatever Qt calls it.
    if (result.status != 0 && result.status != 200) return result;
    if (error == QNetworkReply::OperationCanceledError) {
      result.failure = GetResult::Failure::NoData;  // Qt's transfer time-out, the only other abort
    } else if (error == QNetworkReply::RemoteHostClosedError && result.status == 200) {
      result.failure = GetResult::Failure::Incomplete;
      result.detail = QStringLiteral("the connection closed after %1 bytes").arg(result.body_bytes);
    } else {
      result.failure = GetResult::Failure::Network;
      result.detail = without_secrets(reply->errorString(), url, secret);
    }
    return result;
  }
  if (result.status != 200) return result;

  // Without a length the end of the connection would be taken for the end of the body. A
  // chunked body marks its own end, but Qt also ends one when the connection closes between
  // chunks, so it is passed on as of unproven end.
  bool known = false;
  const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
  const bool chunked = reply->rawHeader("Transfer-Encoding").toLower().contains("chunked");
  const bool http2 = reply->attribute(QNetworkRequest::Http2WasUsedAttribute).toBool();
  if (known && announced != result.body_bytes) {
    result.failure = GetResult::Failure::Incomplete;
    result.detail = QStringLiteral("%1 of %2 bytes").arg(result.body_bytes).arg(announced);
  } else if (!known && !chunked && !http2) {
    result.failure = GetResult::Failure::Incomplete;
    result.detail = QStringLiteral("no Content-Length, and not chunked");
  }
  result.length_known = known || http2;
  return result;
}

}  // namespace kiosk
