#pragma once
// KeptConnections: the screen's side of the connection keeper. Every `interval` while no
// customer window is open, it refreshes the keeper (one cheap round trip on each kept
// connection, a fresh login for one found dead) on a thread of its own, so that the next
// customer finds live connections and the screen never waits for the probes; a database that
// answers neither is reported. Held by the kiosk screen; its destructor waits for a refresh
// still running, which the keeper's time limits bound.

#include <QObject>
#include <QString>
#include <QTimer>

#include <future>
#include <memory>

namespace kiosk {

class ConnectionKeeper;
class ModalWindows;

class KeptConnections : public QObject {
  Q_OBJECT

 public:
  // Production keeps a minute between refreshes: traffic well inside the idle limits of the
  // networks between a store and its servers, a dead connection found within a minute.
  static constexpr int kDefaultIntervalMs = 60'000;

  // `windows` (the screen's register of open customer windows) must outlive this object;
  // `parent` may be null.
  KeptConnections(std::shared_ptr<ConnectionKeeper> keeper, const ModalWindows& windows, QObject* parent);
  ~KeptConnections() override;
  Q_DISABLE_COPY_MOVE(KeptConnections)

  // How long from one refresh to the next (a test or benchmark shortens it).
  void set_interval_ms(int interval_ms);
  // Starts a refresh now unless one is still running. False when one was running.
  bool refresh_now();
  // Waits for a refresh that is running to end (for tests). A report it makes still comes
  // through the event loop.
  void wait_for_refresh();
  // No refresh starts after this (one running ends by itself, and its report is dropped): for a
  // kiosk out of service, which checks the databases its own way until it hands over new ones.
  void stop();

 signals:
  // A refresh left a database without a connection: neither the kept one nor a fresh login
  // answered (a connection that dropped once and logs in again is no such case). `failures`
  // holds the logged lines, one per database. Emitted on the thread of this object.
  void databases_unanswered(const QString& failures);

 private:
  void tick();

  std::shared_ptr<ConnectionKeeper> keeper_;
  const ModalWindows& windows_;
  QTimer timer_;
  std::future<void> running_;
  bool stopped_ = false;
};

}  // namespace kiosk
