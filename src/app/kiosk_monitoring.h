#pragma once
// KioskMonitoring: what the kiosk does for store IT's monitoring beside serving its customers:
// the metrics endpoint (the deployment setting metrics_listen) and the printer's status, asked
// while the screen waits on its home page. Owned by the main window.

#include <QString>

#include <nlohmann/json.hpp>

#include <memory>

namespace kiosk {

class CheckInKiosk;
class MetricsEndpoint;
class PrinterStatusPoll;

class KioskMonitoring {
 public:
  KioskMonitoring();
  ~KioskMonitoring();
  KioskMonitoring(const KioskMonitoring&) = delete;
  KioskMonitoring& operator=(const KioskMonitoring&) = delete;

  // Serves the kiosk's metrics at `metrics_listen` (HOST:PORT); nothing when it is empty. A
  // setting it cannot use, or a port in use, is one line in the log; never fails to its caller.
  void start_endpoint(const QString& metrics_listen);
  // Asks the printer of `screen` for its status every `status_poll_s` seconds while the screen is
  // idle on its home page (CheckInKiosk::idle_on_home_page).
  // Nothing is asked without a network printer that answers status requests.
  void watch_printer(const nlohmann::ordered_json& config, CheckInKiosk& screen);

 private:
  std::unique_ptr<MetricsEndpoint> endpoint_;
  std::unique_ptr<PrinterStatusPoll> printer_poll_;
};

}  // namespace kiosk
