#include "screen/kept_connections.h"

#include "checkin/connection_keeper.h"
#include "screen/modal_windows.h"

#include <QMetaObject>
#include <QStringList>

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
  // The thread holds the keeper itself, whatever happens to the processor's copies meanwhile. It
  // may use `this` to post its report: the destructor waits for it, and a report still queued
  // when this object goes is dropped with it.
  running_ = std::async(std::launch::async, [this, keeper = keeper_] {
    const QStringList unanswered = keeper->refresh();
    if (unanswered.isEmpty()) return;
    QMetaObject::invokeMethod(
        this,
        [this, failures = unanswered.join(QLatin1Char('\n'))] {
          if (!stopped_) emit databases_unanswered(failures);
        },
        Qt::QueuedConnection);
  });
  return true;
}

void KeptConnections::wait_for_refresh() {
  if (running_.valid()) running_.wait();
}

void KeptConnections::stop() {
  stopped_ = true;
  timer_.stop();
}

void KeptConnections::tick() {
  // A customer is being served: the connections are in use and alive enough.
  if (!windows_.empty()) return;
  refresh_now();
}

}  // namespace kiosk
