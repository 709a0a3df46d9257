#pragma once
// MetricsEndpoint: a small HTTP responder that serves GET /metrics (Prometheus's text format) on
// a thread of its own, so a scrape never waits for the screen and the screen never waits for a
// scrape. It answers nothing else: any other path is 404, any other method 405. Every
// connection is bounded in request size and in time, and only so many are open at once; each
// answer closes its connection. The thread lives as long as the object.

#include <QHostAddress>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QThread;

namespace kiosk {

namespace detail {
class MetricsServer;
}

// Where the endpoint listens: a numeric IPv4 or IPv6 address and a port.
struct ListenAddress {
  QHostAddress host;
  quint16 port = 0;
};

// Reads "HOST:PORT" (for example 0.0.0.0:9464, 127.0.0.1:9464, [::]:9464). HOST must be a numeric
// address (a name would need a look-up without a limit of ours), PORT from 1 to 65535. nullopt,
// with the reason in `why`, for anything else.
std::optional<ListenAddress> parse_listen_address(const QString& text, QString* why);

class MetricsEndpoint {
 public:
  struct Limits {
    qint64 request_bytes = 8192;  // the request line and headers together
    int request_ms = 5000;        // from accepting a connection until its answer is sent
    int connections = 16;         // waiting for their request at once (four times as many open);
                                  // one more is closed as soon as it is accepted
    int retry_ms = 60000;         // after a listen that failed, the next try
  };

  // `exposition` gives the body of each answer to GET /metrics; it runs on the endpoint's thread.
  explicit MetricsEndpoint(std::function<std::string()> exposition, const Limits& limits);
  explicit MetricsEndpoint(std::function<std::string()> exposition) : MetricsEndpoint(std::move(exposition), Limits{}) {}
  // Stops listening, closes every connection and ends the thread.
  ~MetricsEndpoint();
  MetricsEndpoint(const MetricsEndpoint&) = delete;
  MetricsEndpoint& operator=(const MetricsEndpoint&) = delete;

  // Listens at `address` (port 0: any free port, see port()). Waits only for the outcome of the
  // bind, which does not block: an empty text when listening, otherwise the system's reason.
  // After a failure the endpoint tries again every retry_ms by itself and logs once (INFO) when
  // it listens at last; the failure itself is the caller's to log.
  QString listen(const ListenAddress& address);
  // The port listened on; 0 while not listening.
  quint16 port() const;

 private:
  std::unique_ptr<QThread> thread_;
  detail::MetricsServer* server_ = nullptr;  // lives on thread_, deleted there
};

// The kiosk's endpoint for its deployment setting metrics_listen, serving process_metrics().
// Empty setting: nullptr, and no socket is opened. An unusable setting: one error line, nullptr.
// A listen that fails (the port is taken): one error line, and the endpoint keeps trying on its
// own thread; the kiosk serves its customers either way.
std::unique_ptr<MetricsEndpoint> start_metrics_endpoint(const QString& metrics_listen);

}  // namespace kiosk
