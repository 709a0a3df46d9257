#pragma once
// PrinterStatusPoll: asks the receipt printer for its real-time status now and then while the
// kiosk waits for a customer, so that a printer that ran out of paper or went offline is known
// before the next receipt fails. Each request runs on a thread of its own within the printer's
// time limits; the screen's thread only starts it and reads its outcome. The printer's state as
// last heard goes to the kiosk's metrics, and each change of it is logged once. Lives on the GUI
// thread; its destructor waits for a request under way (at most the printer's limits).

#include "checkin/receipt_printer.h"
#include "receipt/printer_connection.h"
#include "receipt/printer_limits.h"
#include "receipt/printer_status.h"
#include "shell/kiosk_metrics.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QThread;

namespace kiosk {

inline constexpr std::chrono::seconds kDefaultStatusPollInterval{300};
inline constexpr std::chrono::seconds kMaxStatusPollInterval{86400};

// The `printer` section's `status_poll_s`: whole seconds from 0 (no asking) to a day; missing or
// null gives kDefaultStatusPollInterval. Any other value gives the default too, with `unusable`
// set (the caller logs it); it never stops a receipt.
std::chrono::seconds status_poll_interval(const nlohmann::ordered_json& config, bool* unusable = nullptr);

// The printer's state as the metrics name it: nullopt (no answer) is unreachable; of several
// faults the one that explains most wins, as in status_words().
metric::PrinterState printer_state_of(const std::optional<PrinterStatus>& status);

// The printer's state as a receipt's sending found it, or nullopt when it tells nothing: the job
// went through with the status check off. A job that failed although the last status allowed it
// (the connection failed, or the printer stopped taking bytes) is unreachable.
std::optional<metric::PrinterState> printer_state_after(const PrintOutcome& outcome);

class PrinterStatusPoll : public QObject {
  Q_OBJECT

 public:
  struct Settings {
    QString host;  // an IPv4 address
    long long port = 0;
    PrinterLimits limits;
    std::chrono::milliseconds interval = kDefaultStatusPollInterval;  // must be positive
  };
  // Says whether the printer may be asked now: the kiosk is idle on its home page. Called on the
  // GUI thread when a request is due; while it says no, it is asked again every few seconds.
  using MayAsk = std::function<bool()>;

  // The first request goes out as soon as `may_ask` allows, then one every interval. A receipt
  // on its way (ReceiptSending) always holds the request back, whatever `may_ask` says.
  // `metrics` must outlive the poll.
  PrinterStatusPoll(Settings settings, MayAsk may_ask, KioskMetrics& metrics, QObject* parent = nullptr);
  ~PrinterStatusPoll() override;
  Q_DISABLE_COPY_MOVE(PrinterStatusPoll)

  // The state as last heard, by this poll or by a receipt (which sets the metrics itself).
  metric::PrinterState state() const { return metrics_.values().printer_state; }

 signals:
  // After each request's outcome has been noted.
  void asked(metric::PrinterState state);

 private:
  void due();
  void finished();
  // Exports what this request found, and logs it when it differs from the state last heard.
  void note(metric::PrinterState state);

  Settings settings_;
  MayAsk may_ask_;
  KioskMetrics& metrics_;
  QTimer timer_;
  std::unique_ptr<QThread> request_;
  std::optional<PrinterStatus> answer_;  // written by the request's thread, read once it finished
  QString failure_;                      // likewise
};

// The kiosk's poll for its printer, within the target's limits, or nullptr when there is nothing
// to ask: no network printer (virtual, no IPv4 address, port 0 or not a number), `status_check`
// false or unusable, or `status_poll_s` 0. An unusable `status_poll_s` is logged once and the
// default used.
std::unique_ptr<PrinterStatusPoll> make_printer_status_poll(const nlohmann::ordered_json& config,
                                                            const PrinterTarget& target,
                                                            PrinterStatusPoll::MayAsk may_ask,
                                                            KioskMetrics& metrics);

}  // namespace kiosk
