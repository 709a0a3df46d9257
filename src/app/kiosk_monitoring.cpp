/*
 * Creates the metrics endpoint and the printer poll and holds them until this object is destroyed.
 */
#include "app/kiosk_monitoring.h"

#include "checkin/printer_status_poll.h"
#include "screen/checkin_kiosk.h"
#include "shell/kiosk_metrics.h"
#include "shell/metrics_endpoint.h"

#include <QPointer>

namespace kiosk {

// Defined here because destroying the unique_ptr members needs types the header only
// forward-declares.
KioskMonitoring::KioskMonitoring() = default;
KioskMonitoring::~KioskMonitoring() = default;

void KioskMonitoring::start_endpoint(const QString& metrics_listen) {
  endpoint_ = start_metrics_endpoint(metrics_listen);
}

void KioskMonitoring::watch_printer(const nlohmann::ordered_json& config, CheckInKiosk& screen) {
  // Once the screen is destroyed this turns null, and the idle check answers false.
  const QPointer<CheckInKiosk> watched(&screen);
  const auto idle_on_home_page = [watched] { return watched && watched->idle_on_home_page(); };
  printer_poll_ = make_printer_status_poll(config, screen.printer_target, idle_on_home_page, process_metrics());
}

}  // namespace kiosk
