#pragma once
// Reading the kiosk's metrics endpoint as a scraper would, for tests: one blocking HTTP request
// on 127.0.0.1 (the calling thread waits and spins no event loop, as the kiosk's screen thread
// would not while a step runs), the value of one sample of an exposition, and promtool's check.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace kiosk::testing {

struct HttpAnswer {
  int status = 0;          // 0: no answer (refused, closed before a status line, or timed out)
  QByteArray headers;      // the status line and headers, as received
  QByteArray body;
};

// Sends `request` as it stands to 127.0.0.1:`port` and reads until the server closes, at most
// `timeout_ms` in all.
HttpAnswer http_exchange(quint16 port, const QByteArray& request, int timeout_ms = 5000);
// GET `path` with the headers Prometheus sends.
HttpAnswer http_get(quint16 port, const QByteArray& path = "/metrics", int timeout_ms = 5000);

// The value of the sample written exactly as `series` (name, and labels in the exposition's
// order, for example kiosk_checkins_total{outcome="checked_in"}), or nullopt when it is not there.
std::optional<double> sample_value(const QByteArray& exposition, const QByteArray& series);

// promtool, where it is installed (Debian's prometheus package); empty when not.
QString promtool_program();
// Runs `promtool ARGS...` with `input` on standard input; gives its exit code (-1 when it did not
// finish within a minute) and its output in `output`.
int run_promtool(const QStringList& arguments, const QByteArray& input, QString* output);

}  // namespace kiosk::testing
