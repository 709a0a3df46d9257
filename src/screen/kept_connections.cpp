#include "screen/kept_connections.h"

#include "checkin/connection_keeper.h"
#include "screen/modal_windows.h"

#include <chrono>
#include <utility>

namespace kiosk {

KeptConnections::KeptConnections(std::shared_ptr<ConnectionKeeper> keeper, const ModalWindows& windows,
                                 QObject* parent)
    : QObject(parent), keeper_(std::move(keeper)), windows_(windows) {
  timer_.setInterval(kDefaultIntervalMs);
  connect(&timer_, &QTimer::timeout, this, &KeptConnections::tick);
  timer_.start();
}

KeptConnections::~KeptConnections() { wait_for_refresh(); }

void KeptConnections::set_interval_ms(int interval_ms) { timer_.setInterval(interval_ms); }

bool KeptConnections::refresh_now() {
  if (running_.valid() && running_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
  // The thread holds the keeper itself, whatever happens to the processor's copies meanwhile.
  running_ = std::async(std::launch::async, [keeper = keeper_] { keeper->refresh(); });
  return true;
}

void KeptConnections::wait_for_refresh() {
  if (running_.valid()) running_.wait();
}

void KeptConnections::tick() {
  // A customer is being served: the connections are in use and alive enough.
  if (!windows_.empty()) return;
  refresh_now();
}

}  // namespace kiosk
