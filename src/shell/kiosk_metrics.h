#pragma once
// KioskMetrics: what the kiosk reports to store IT's monitoring, as counters, gauges and
// histograms, and their Prometheus text exposition. Every label value is one of the fixed names
// of the enumerations below, the version aside (from the configuration, bounded and escaped), so
// nothing a customer typed and nothing a database returned can reach a metric. Thread-safe: the
// screen's thread records, the endpoint's thread reads. One per process (process_metrics()).

#include <QString>

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

namespace kiosk {
namespace metric {

// How one customer's visit at the kiosk ended.
enum class CheckinOutcome { checked_in, new_customer, cancelled, not_found, unavailable, failed };
// The way a customer was looked up, and what the look-up gave.
enum class LookupPath { barcode, pickup_code, date_of_birth, address };
enum class LookupResult { found, not_found, unavailable, several };
// The steps of a check-in that wait for a database or the printer.
enum class Step { lookup, counts, record, print };
enum class Database { store, checkin };
// The receipt printer as last heard: one of its states, unreachable (no answer at all), or not
// checked (never asked: no network printer, status requests off, or not yet due).
enum class PrinterState { ready, paper_near_end, paper_end, cover_open, offline, error, unreachable, not_checked };
enum class ReceiptWhere { printer, screen };
enum class UpdateCheck { up_to_date, newer_available, failed };

// The label value of each enumerator, as exported (its own name).
const char* name(CheckinOutcome value);
const char* name(LookupPath value);
const char* name(LookupResult value);
const char* name(Step value);
const char* name(Database value);
const char* name(PrinterState value);
const char* name(ReceiptWhere value);
const char* name(UpdateCheck value);

// The upper bounds of the step histogram's buckets, in seconds: from a fast local database to
// the printer's connect, write and status limits added up.
inline constexpr std::array<double, 11> kStepBuckets = {0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10, 20, 30};

}  // namespace metric

class KioskMetrics {
 public:
  using Clock = std::chrono::system_clock;

  // The start time is the moment of construction; every counter starts at 0, the databases as
  // down (until the first contact says otherwise), the printer as not checked.
  KioskMetrics();
  KioskMetrics(const KioskMetrics&) = delete;
  KioskMetrics& operator=(const KioskMetrics&) = delete;

  // The configuration's version text, exported as kiosk_build_info's one label. Control
  // characters are dropped and at most 64 characters kept.
  void set_build_info(const QString& version);
  // One visit's end. A check-in (checked_in, new_customer) also becomes the last check-in time.
  void count_checkin(metric::CheckinOutcome outcome, Clock::time_point when = Clock::now());
  void count_lookup(metric::LookupPath path, metric::LookupResult result);
  // How long one step took; negative durations count as 0.
  void observe_step(metric::Step step, std::chrono::duration<double> took);
  void set_database_up(metric::Database database, bool up);
  void set_printer_state(metric::PrinterState state);
  void count_receipt(metric::ReceiptWhere where);
  void count_walk_away_reset();
  // The out-of-service page calls this when it opens (true) and when it closes (false); until
  // such a page exists the kiosk reports 0.
  void set_out_of_service(bool out_of_service);
  void count_update_check(metric::UpdateCheck result);

  // The whole exposition in Prometheus's text format 0.0.4: every family with HELP and TYPE,
  // every label combination present from the start (at 0), families in a fixed order.
  std::string exposition() const;

  // What was recorded, copied at once (the exposition writes from such a copy).
  struct Values {
    std::string version;
    double start_time_seconds = 0;
    std::array<std::uint64_t, 6> checkins{};
    std::array<std::array<std::uint64_t, 4>, 4> lookups{};  // [path][result]
    struct Histogram {
      std::array<std::uint64_t, metric::kStepBuckets.size()> buckets{};  // not cumulative
      std::uint64_t count = 0;
      double sum = 0;
    };
    std::array<Histogram, 4> steps{};
    std::array<bool, 2> database_up{};
    metric::PrinterState printer_state = metric::PrinterState::not_checked;
    std::array<std::uint64_t, 2> receipts{};
    std::uint64_t walk_away_resets = 0;
    bool out_of_service = false;
    double last_checkin_seconds = 0;  // 0 while no one has checked in since the start
    std::array<std::uint64_t, 3> update_checks{};
  };
  Values values() const;

 private:
  mutable std::mutex mutex_;
  Values values_;
};

// The kiosk's own registry, which the endpoint serves; made on first use, never destroyed.
KioskMetrics& process_metrics();

}  // namespace kiosk
