#pragma once
// One database step of a customer flow (a look-up, the recording, the printer's answer): it runs
// on a worker thread behind the "One moment, please…" indicator while the screen goes on painting,
// and hands back its result. The step takes its inputs by value (captured by copy) and returns its
// result through a future, so nothing is shared with the screen's thread by reference.

#include "checkin/patient_lookup.h"
#include "screen/checkin_kiosk.h"
#include "screen/visit_metrics.h"
#include "screen/wait_indicator.h"

#include <chrono>
#include <future>
#include <memory>
#include <type_traits>
#include <utility>

namespace kiosk {

// Runs `step` to its end and gives what it returned, or rethrows what it threw. `step` must not
// touch a widget; its own time limits bound the wait.
template <typename Step>
std::invoke_result_t<Step&> run_database_step(CheckInKiosk& kiosk, Step step) {
  using Result = std::invoke_result_t<Step&>;
  auto task = std::make_shared<std::packaged_task<Result()>>(std::move(step));
  std::future<Result> result = task->get_future();
  if (kiosk.wait_indicator) {
    kiosk.wait_indicator->run(kiosk.translate(QStringLiteral("One moment, please…")), [task] { (*task)(); });
  } else {
    (*task)();
  }
  return result.get();
}

// A look-up as one database step: runs `step` (which gives a PatientLookup) as above, and reports
// its result and how long it took to the visit's metrics under `path`. `store_id` is the store
// whose database `step` asks.
template <typename Step>
PatientLookup run_lookup_step(CheckInKiosk& kiosk, metric::LookupPath path, const QString& store_id, Step step) {
  const auto started = std::chrono::steady_clock::now();
  PatientLookup lookup = run_database_step(kiosk, std::move(step));
  kiosk.visit_metrics.looked_up(path, lookup, store_id == kiosk.store_id, std::chrono::steady_clock::now() - started);
  return lookup;
}

}  // namespace kiosk
