#pragma once
// One database step of a customer flow (a look-up, the recording, the printer's answer): it runs
// on a worker thread behind the "One moment, please…" indicator while the screen goes on painting,
// and hands back its result. The step takes its inputs by value (captured by copy) and returns its
// result through a future, so nothing is shared with the screen's thread by reference.

#include "screen/checkin_kiosk.h"
#include "screen/wait_indicator.h"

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

}  // namespace kiosk
