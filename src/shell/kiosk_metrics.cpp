/*
 * Keeps the kiosk's counters, gauges and histograms in one mutex-guarded record and renders them
 * as Prometheus text. The recording methods turn an enumerator into an array index and change the
 * record under the lock, while exposition() works from a copy, so building the text does not hold
 * up the threads that record. The same index picks the label text from the name tables, which ties
 * together the order of the enumerators, the tables and the arrays in Values. Callers reach the
 * shared instance through process_metrics(), whose first call also fixes the reported start time.
 */
#include "shell/kiosk_metrics.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <system_error>

namespace kiosk {
namespace metric {
namespace {

// The position in this table is the enumerator's numeric value, so the texts must stay in the
// order of the enumeration in the header; the tables below follow the same rule. exposition()
// loops over the table's size and reads the matching Values array unchecked, so a new outcome
// needs the enumerator, a text here and a larger array in Values together. A size raised without a
// text would leave a null pointer in the table.
constexpr std::array<const char*, 6> kCheckinOutcomes = {"checked_in", "new_customer", "cancelled",
                                                         "not_found", "unavailable", "failed"};
constexpr std::array<const char*, 4> kLookupPaths = {"barcode", "pickup_code", "date_of_birth", "address"};
constexpr std::array<const char*, 4> kLookupResults = {"found", "not_found", "unavailable", "several"};
constexpr std::array<const char*, 4> kSteps = {"lookup", "counts", "record", "print"};
constexpr std::array<const char*, 2> kDatabases = {"store", "checkin"};
constexpr std::array<const char*, 8> kPrinterStates = {"ready",   "paper_near_end", "paper_end",   "cover_open",
                                                       "offline", "error",          "unreachable", "not_checked"};
constexpr std::array<const char*, 2> kReceiptPlaces = {"printer", "screen"};
constexpr std::array<const char*, 3> kUpdateChecks = {"up_to_date", "newer_available", "failed"};

// Works because the enumerations give no explicit values and therefore count from 0 without gaps.
template <typename Enum>
constexpr std::size_t index(Enum value) {
  return static_cast<std::size_t>(value);
}

}  // namespace

// The at() in these overloads throws std::out_of_range for a value cast from outside the
// enumeration, instead of reading past the table.
const char* name(CheckinOutcome value) { return kCheckinOutcomes.at(index(value)); }
const char* name(LookupPath value) { return kLookupPaths.at(index(value)); }
const char* name(LookupResult value) { return kLookupResults.at(index(value)); }
const char* name(Step value) { return kSteps.at(index(value)); }
const char* name(Database value) { return kDatabases.at(index(value)); }
const char* name(PrinterState value) { return kPrinterStates.at(index(value)); }
const char* name(ReceiptWhere value) { return kReceiptPlaces.at(index(value)); }
const char* name(UpdateCheck value) { return kUpdateChecks.at(index(value)); }

}  // namespace metric

namespace {

using metric::index;

constexpr qsizetype kMaxVersionCharacters = 64;

// Keeps the fraction of a second, since the duration is converted to double rather than cut to
// whole seconds.
double seconds_since_epoch(KioskMetrics::Clock::time_point when) {
  return std::chrono::duration<double>(when.time_since_epoch()).count();
}

// The shortest text that reads back as the same double, as Prometheus's own clients write it.
std::string number(double value) {
  // NaN and the infinities are spelled here because to_chars would write them as "nan" and "inf",
  // not in the form used for the exposition.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  char text[64];
  // Without a precision argument to_chars gives the shortest round-trip form, so the bound 0.025
  // becomes "0.025" and 30 becomes "30", whatever the locale. It writes no terminating zero, hence
  // the string is built from the end pointer it returns.
  const std::to_chars_result result = std::to_chars(std::begin(text), std::end(text), value);
  if (result.ec != std::errc()) return "NaN";
  return std::string(text, result.ptr);
}

// A label value inside double quotes: backslash, quote and line feed escaped as the format asks.
std::string quoted(const std::string& value) {
  std::string text = "\"";
  for (const char c : value) {
    if (c == '\\') text += "\\\\";
    else if (c == '"') text += "\\\"";
    else if (c == '\n') text += "\\n";
    else text += c;
  }
  return text + '"';
}

// Collects the text in call order and checks nothing, so the caller must write a family's header
// before its samples and keep those samples together.
class Exposition {
 public:
  void family(const char* name, const char* type, const char* help) {
    text_ += "# HELP ";
    text_ += name;
    text_ += ' ';
    text_ += help;
    text_ += "\n# TYPE ";
    text_ += name;
    text_ += ' ';
    text_ += type;
    text_ += '\n';
  }
  // One sample; `labels` is the text between the braces, already quoted, or empty.
  void sample(const std::string& name, const std::string& labels, const std::string& value) {
    text_ += name;
    if (!labels.empty()) text_ += '{' + labels + '}';
    text_ += ' ';
    text_ += value;
    text_ += '\n';
  }
  // Counts go through to_string rather than number(), so a large counter is written digit for
  // digit and never passes through a double.
  void sample(const std::string& name, const std::string& labels, std::uint64_t value) {
    sample(name, labels, std::to_string(value));
  }
  // Moves the text out, so this is the last call on the object.
  std::string take() { return std::move(text_); }

 private:
  std::string text_;
};

std::string label(const char* key, const std::string& value) { return std::string(key) + '=' + quoted(value); }

}  // namespace

KioskMetrics::KioskMetrics() { values_.start_time_seconds = seconds_since_epoch(Clock::now()); }

void KioskMetrics::set_build_info(const QString& version) {
  QString kept;
  for (const QChar c : version) {
    // Characters dropped below do not use up the limit, because the size tested is that of the
    // text kept so far. The cleaning needs no lock, as it touches nothing but locals.
    if (kept.size() == kMaxVersionCharacters) break;
    if (c.category() != QChar::Other_Control) kept += c;
  }
  const std::lock_guard lock(mutex_);
  values_.version = kept.toStdString();
}

// The count and the time change under one lock, so a copy from values() never shows one without
// the other. The time stored is that of the latest call, even if its `when` lies before the one
// already held.
void KioskMetrics::count_checkin(metric::CheckinOutcome outcome, Clock::time_point when) {
  const std::lock_guard lock(mutex_);
  ++values_.checkins.at(index(outcome));
  if (outcome == metric::CheckinOutcome::checked_in || outcome == metric::CheckinOutcome::new_customer) {
    values_.last_checkin_seconds = seconds_since_epoch(when);
  }
}

void KioskMetrics::count_lookup(metric::LookupPath path, metric::LookupResult result) {
  const std::lock_guard lock(mutex_);
  ++values_.lookups.at(index(path)).at(index(result));
}

void KioskMetrics::observe_step(metric::Step step, std::chrono::duration<double> took) {
  // Replaces NaN and infinity by 0 as well as negative durations: a single NaN added to the sum
  // would make it NaN for the rest of the run.
  const double seconds = std::isfinite(took.count()) ? std::max(0.0, took.count()) : 0.0;
  // The first bucket whose bound holds the duration; past the last one only +Inf (the count).
  const auto bound = std::lower_bound(metric::kStepBuckets.begin(), metric::kStepBuckets.end(), seconds);
  const std::lock_guard lock(mutex_);
  Values::Histogram& histogram = values_.steps.at(index(step));
  // lower_bound finds the first bound not less than the duration, so a bound includes its own
  // value: 0.25 s goes to bucket 3 (0.25) and 0.3 s to bucket 4 (0.5). A step of 45 s is past the
  // last bound, 30, and raises just the count and the sum.
  if (bound != metric::kStepBuckets.end()) ++histogram.buckets.at(static_cast<std::size_t>(bound - metric::kStepBuckets.begin()));
  ++histogram.count;
  histogram.sum += seconds;
}

void KioskMetrics::set_database_up(metric::Database database, bool up) {
  const std::lock_guard lock(mutex_);
  values_.database_up.at(index(database)) = up;
}

void KioskMetrics::set_printer_state(metric::PrinterState state) {
  const std::lock_guard lock(mutex_);
  values_.printer_state = state;
}

void KioskMetrics::count_receipt(metric::ReceiptWhere where) {
  const std::lock_guard lock(mutex_);
  ++values_.receipts.at(index(where));
}

void KioskMetrics::count_walk_away_reset() {
  const std::lock_guard lock(mutex_);
  ++values_.walk_away_resets;
}

void KioskMetrics::set_out_of_service(bool out_of_service) {
  const std::lock_guard lock(mutex_);
  values_.out_of_service = out_of_service;
}

void KioskMetrics::count_update_check(metric::UpdateCheck result) {
  const std::lock_guard lock(mutex_);
  ++values_.update_checks.at(index(result));
}

// The return value is copied before the lock is released, so all fields belong to the same moment.
KioskMetrics::Values KioskMetrics::values() const {
  const std::lock_guard lock(mutex_);
  return values_;
}

std::string KioskMetrics::exposition() const {
  const Values v = values();  // the lock is held only for the copy
  Exposition out;

  out.family("kiosk_build_info", "gauge", "The kiosk's version; always 1.");
  out.sample("kiosk_build_info", label("version", v.version), 1);

  out.family("kiosk_start_time_seconds", "gauge", "When the kiosk program started, in seconds since the epoch.");
  out.sample("kiosk_start_time_seconds", "", number(v.start_time_seconds));

  out.family("kiosk_checkins_total", "counter", "Customer visits by how they ended.");
  // Runs over the whole table, not just outcomes that occurred, so a series exists at 0 before its
  // first event.
  for (std::size_t i = 0; i < metric::kCheckinOutcomes.size(); ++i) {
    out.sample("kiosk_checkins_total", label("outcome", metric::kCheckinOutcomes[i]), v.checkins[i]);
  }

  out.family("kiosk_lookups_total", "counter", "Customer look-ups by the way the customer was identified and their result.");
  for (std::size_t p = 0; p < metric::kLookupPaths.size(); ++p) {
    for (std::size_t r = 0; r < metric::kLookupResults.size(); ++r) {
      out.sample("kiosk_lookups_total",
                 label("path", metric::kLookupPaths[p]) + ',' + label("result", metric::kLookupResults[r]),
                 v.lookups[p][r]);
    }
  }

  out.family("kiosk_step_duration_seconds", "histogram",
             "How long the check-in steps that wait for a database or the printer took.");
  for (std::size_t s = 0; s < metric::kSteps.size(); ++s) {
    const Values::Histogram& histogram = v.steps[s];
    const std::string step = label("step", metric::kSteps[s]);
    // Prometheus expects each bucket to include all smaller ones, while the record holds them
    // apart, so they are added up here. Steps of 0.03, 0.3 and 45 s are stored as one in bucket 1
    // and one in bucket 4; they come out as 0 for le 0.025, 1 from 0.05 to 0.25, 2 from 0.5 to 30,
    // and 3 for +Inf.
    std::uint64_t cumulative = 0;
    for (std::size_t b = 0; b < metric::kStepBuckets.size(); ++b) {
      cumulative += histogram.buckets[b];
      out.sample("kiosk_step_duration_seconds_bucket", step + ',' + label("le", number(metric::kStepBuckets[b])),
                 cumulative);
    }
    // Uses the count, not the running total, because durations above the last bound are in no
    // stored bucket.
    out.sample("kiosk_step_duration_seconds_bucket", step + ',' + label("le", "+Inf"), histogram.count);
    out.sample("kiosk_step_duration_seconds_sum", step, number(histogram.sum));
    out.sample("kiosk_step_duration_seconds_count", step, histogram.count);
  }

  out.family("kiosk_database_up", "gauge", "1 when the kiosk's last contact with the database worked, else 0.");
  for (std::size_t d = 0; d < metric::kDatabases.size(); ++d) {
    out.sample("kiosk_database_up", label("database", metric::kDatabases[d]), v.database_up[d] ? 1 : 0);
  }

  out.family("kiosk_printer_state", "gauge", "The receipt printer's state as last heard; 1 for the current state.");
  // Writes one sample per state with exactly one at 1, so a change of state sets the former one
  // back to 0 rather than leaving it behind.
  for (std::size_t s = 0; s < metric::kPrinterStates.size(); ++s) {
    out.sample("kiosk_printer_state", label("state", metric::kPrinterStates[s]),
               index(v.printer_state) == s ? 1 : 0);
  }

  out.family("kiosk_receipts_total", "counter", "Receipts by where they went: the printer or the screen.");
  for (std::size_t w = 0; w < metric::kReceiptPlaces.size(); ++w) {
    out.sample("kiosk_receipts_total", label("where", metric::kReceiptPlaces[w]), v.receipts[w]);
  }

  out.family("kiosk_walk_away_resets_total", "counter",
             "Times the screen started over because the customer walked away.");
  out.sample("kiosk_walk_away_resets_total", "", v.walk_away_resets);

  out.family("kiosk_out_of_service", "gauge", "1 while the kiosk shows its out-of-service page, else 0.");
  out.sample("kiosk_out_of_service", "", v.out_of_service ? 1 : 0);

  out.family("kiosk_last_checkin_timestamp_seconds", "gauge",
             "When the last customer was checked in, in seconds since the epoch; 0 before the first.");
  out.sample("kiosk_last_checkin_timestamp_seconds", "", number(v.last_checkin_seconds));

  out.family("kiosk_update_checks_total", "counter", "Update checks at start-up by their result.");
  for (std::size_t u = 0; u < metric::kUpdateChecks.size(); ++u) {
    out.sample("kiosk_update_checks_total", label("result", metric::kUpdateChecks[u]), v.update_checks[u]);
  }
  return out.take();
}

// The static is initialised once even when several threads arrive together. The constructor takes
// the start time, so the first call decides what kiosk_start_time_seconds reports.
KioskMetrics& process_metrics() {
  // Never destroyed: the endpoint's thread may still read it while the program ends.
  static KioskMetrics* const metrics = new KioskMetrics();
  return *metrics;
}

}  // namespace kiosk
