#pragma once
// PrometheusServer: Debian's real Prometheus server for tests, scraping one kiosk target every
// second. It listens on 127.0.0.1 only, keeps its data in a temporary folder, and is stopped by
// the destructor. Tests read values back through its HTTP query API.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#include <optional>

namespace kiosk::testing {

class PrometheusServer {
 public:
  // The prometheus program where it is installed; empty when not.
  static QString program();

  // Starts Prometheus scraping 127.0.0.1:`target_port`/metrics every second, its target
  // labelled store="`store`". Check ready() afterwards: it waits up to 30 s for the server.
  PrometheusServer(quint16 target_port, const QString& store);
  ~PrometheusServer();
  PrometheusServer(const PrometheusServer&) = delete;
  PrometheusServer& operator=(const PrometheusServer&) = delete;

  bool ready() const { return ready_; }
  // Its own output so far, for a failure message.
  QString output();

  // The value of the first sample of an instant query, or nullopt (no sample, an error, or no
  // answer within 5 s).
  std::optional<double> query(const QString& promql);
  // Asks `promql` again and again, spinning the event loop, until its value equals `want` or
  // `timeout_ms` passes; gives the last value seen.
  std::optional<double> wait_for(const QString& promql, double want, int timeout_ms = 30000);

 private:
  QTemporaryDir folder_;
  QProcess process_;
  quint16 port_ = 0;
  bool ready_ = false;
  QString output_;
};

}  // namespace kiosk::testing
