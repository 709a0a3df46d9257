/*
 * Asks the network printer for its status over and over, driven by one single-shot timer. The
 * timer leads to due(), which either tries again shortly or starts a thread that leaves its result
 * in answer_ and failure_; finished() then takes the result back on the object's own thread, notes
 * it in the metrics and arms the timer for the next round. Either the timer or a request is
 * pending, so requests do not overlap. The free functions turn configuration, printer answers and
 * receipt outcomes into the values this cycle and the metrics use.
 */
#include "checkin/printer_status_poll.h"

#include "receipt/printer_address.h"
#include "receipt/printer_connection.h"
#include "receipt/receipt_sending.h"
#include "shell/log.h"

#include <QThread>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <utility>

namespace kiosk {
namespace {

// While the kiosk is busy with a customer (or a receipt is on its way), a due request waits
// this long before it looks again.
constexpr std::chrono::milliseconds kBusyRetry{5000};

QString state_words(metric::PrinterState state) {
  switch (state) {
    case metric::PrinterState::ready: return QStringLiteral("ready");
    case metric::PrinterState::paper_near_end: return QStringLiteral("paper near end");
    case metric::PrinterState::paper_end: return QStringLiteral("paper end");
    case metric::PrinterState::cover_open: return QStringLiteral("cover open");
    case metric::PrinterState::offline: return QStringLiteral("offline");
    case metric::PrinterState::error: return QStringLiteral("error");
    case metric::PrinterState::unreachable: return QStringLiteral("unreachable");
    case metric::PrinterState::not_checked: break;
  }
  return QStringLiteral("not checked");
}

}  // namespace

// The flag is cleared first, so a caller need not initialise it. A missing member gives 300 s with
// the flag false; -5, 1.5 or "60" give 300 s with it true; 0 comes back as 0 and is left to the
// caller to read as no polling.
std::chrono::seconds status_poll_interval(const nlohmann::ordered_json& config, bool* unusable) {
  if (unusable) *unusable = false;
  const auto section = config.find("printer");
  if (section == config.end() || !section->is_object()) return kDefaultStatusPollInterval;
  const auto member = section->find("status_poll_s");
  if (member == section->end() || member->is_null()) return kDefaultStatusPollInterval;
  // Only a JSON whole number; one too large for 64 bits comes out negative and is refused too.
  if (member->is_number_integer()) {
    const std::int64_t seconds = member->get<std::int64_t>();
    if (seconds >= 0 && seconds <= kMaxStatusPollInterval.count()) return std::chrono::seconds(seconds);
  }
  if (unusable) *unusable = true;
  return kDefaultStatusPollInterval;
}

// The order of the tests is the ranking of the faults: a printer that reports an open cover, paper
// end and offline together is shown as cover open. Paper near end comes last, since it must not
// hide a fault.
metric::PrinterState printer_state_of(const std::optional<PrinterStatus>& status) {
  if (!status) return metric::PrinterState::unreachable;
  if (status->cover_open) return metric::PrinterState::cover_open;
  if (status->paper_end) return metric::PrinterState::paper_end;
  if (status->error) return metric::PrinterState::error;
  if (status->offline) return metric::PrinterState::offline;
  if (status->paper_near_end) return metric::PrinterState::paper_near_end;
  return metric::PrinterState::ready;
}

std::optional<metric::PrinterState> printer_state_after(const PrintOutcome& outcome) {
  if (!outcome.failure) {
    if (!outcome.last_status) return std::nullopt;
    return printer_state_of(outcome.last_status);
  }
  // The last status explains the failure when it rules out printing, such as paper end. A failed
  // job whose last status was good, or that got no status, falls through to unreachable.
  if (outcome.last_status && !can_print(*outcome.last_status)) return printer_state_of(outcome.last_status);
  return metric::PrinterState::unreachable;
}

PrinterStatusPoll::PrinterStatusPoll(Settings settings, MayAsk may_ask, KioskMetrics& metrics, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), may_ask_(std::move(may_ask)), metrics_(metrics) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &PrinterStatusPoll::due);
  // A zero timeout runs due() from the event loop and not inside the constructor, so the creator
  // can still connect to asked() before the first request.
  timer_.start(0);
}

PrinterStatusPoll::~PrinterStatusPoll() {
  // The thread writes answer_ and failure_ through `this`, so it has to end before those members
  // are destroyed.
  if (request_) request_->wait();
}

void PrinterStatusPoll::note(metric::PrinterState state) {
  // The old state must be read before set_printer_state overwrites it. Because it comes from the
  // metrics, a state that a receipt has already recorded there is not logged again here.
  const metric::PrinterState was = metrics_.values().printer_state;
  metrics_.set_printer_state(state);
  if (state == was) return;
  QString line = QStringLiteral("Printer status: ") + state_words(state);
  if (state == metric::PrinterState::unreachable && !failure_.isEmpty()) line += QStringLiteral(" (") + failure_ + ')';
  if (was != metric::PrinterState::not_checked) line += QStringLiteral(", was ") + state_words(was);
  if (state == metric::PrinterState::ready) {
    log::info(line);
  } else {
    log::warning(line);
  }
}

void PrinterStatusPoll::due() {
  if (request_) return;
  // A receipt being sent blocks the request before may_ask_ is even called; without a may_ask_
  // this is the sole condition.
  bool allowed = ReceiptSending::sending_now() == 0;
  if (allowed && may_ask_) {
    try {
      allowed = may_ask_();
    } catch (const std::exception& e) {
      log::error(QStringLiteral("Printer status poll: ") + QString::fromUtf8(e.what()));
      // An exception counts as a no, so the timer is still armed below and the polling goes on.
      allowed = false;
    }
  }
  if (!allowed) {
    // The shorter of the two waits: with an interval of 300 s it looks again after 5 s, with one
    // of 2 s after 2 s.
    timer_.start(std::min(kBusyRetry, settings_.interval));
    return;
  }
  // A QThread, as for a receipt: the socket's notifiers need a thread that Qt started. The
  // connection is made, used and closed on that thread alone.
  answer_.reset();
  failure_.clear();
  // Host, port and limits are copied into the thread. The two results are shared without a lock,
  // which holds because they are cleared before start() and not read until finished() has waited
  // for the thread.
  request_.reset(QThread::create([this, host = settings_.host, port = settings_.port, limits = settings_.limits] {
    PrinterConnection connection(host, port, limits);
    if (connection.is_open()) answer_ = ask_printer_status(connection);
    if (!answer_) failure_ = connection.failure_text();
  }));
  // This object is the receiver, so the slot runs on its thread and not on the one that made the
  // request.
  connect(request_.get(), &QThread::finished, this, &PrinterStatusPoll::finished);
  request_->start();
}

void PrinterStatusPoll::finished() {
  // finished() is sent just before the thread ends: let it end before it is deleted.
  request_->wait();
  request_.reset();
  const metric::PrinterState state = printer_state_of(answer_);
  note(state);
  // The interval counts from the end of a request, so a slow printer stretches the cycle. The
  // signal goes out last, when the state is noted and the next request is scheduled.
  timer_.start(settings_.interval);
  emit asked(state);
}

std::unique_ptr<PrinterStatusPoll> make_printer_status_poll(const nlohmann::ordered_json& config,
                                                            const PrinterTarget& target,
                                                            PrinterStatusPoll::MayAsk may_ask,
                                                            KioskMetrics& metrics) {
  bool unusable = false;
  const std::chrono::seconds interval = status_poll_interval(config, &unusable);
  if (unusable) {
    log::warning(QStringLiteral("'status_poll_s' in 'printer' is not a whole number from 0 to %1; %2 s is used")
                     .arg(kMaxStatusPollInterval.count())
                     .arg(kDefaultStatusPollInterval.count()));
  }
  // An unusable `width_dots` sets settings_failure too and so also means no poll. The test is
  // needed because settings still holds the default status_check of true after a failed read.
  if (interval.count() == 0 || target.settings_failure || !target.settings.status_check) return nullptr;
  std::optional<long long> port;
  try {
    port = network_printer_port(target.ip, target.port);
  } catch (const std::exception&) {
    return nullptr;  // a port that is not a number: every receipt reports it
  }
  if (!port || !is_ipv4_address(target.ip)) return nullptr;
  PrinterStatusPoll::Settings settings;
  settings.host = target.ip;
  settings.port = *port;
  settings.limits = target.limits;
  settings.interval = interval;
  return std::make_unique<PrinterStatusPoll>(std::move(settings), std::move(may_ask), metrics);
}

}  // namespace kiosk
