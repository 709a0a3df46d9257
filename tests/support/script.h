#pragma once
// Script: steps run one after the other from a polling timer, each once its condition holds, so
// that a test can act and look while a modal window blocks the test's own code in its exec().
// Arrange the steps, then start the blocking call; afterwards done() tells whether all ran.

#include <QTimer>

#include <functional>
#include <utility>
#include <vector>

namespace kiosk::testing {

class Script {
 public:
  Script() {
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
      if (steps_.empty() || !steps_.front().ready()) return;
      const std::function<void()> act = std::move(steps_.front().act);
      steps_.erase(steps_.begin());
      act();
    });
    timer_.start(5);
  }
  Script(const Script&) = delete;
  Script& operator=(const Script&) = delete;

  void when(std::function<bool()> ready, std::function<void()> act) {
    steps_.push_back({std::move(ready), std::move(act)});
  }
  bool done() const { return steps_.empty(); }

 private:
  struct Step {
    std::function<bool()> ready;
    std::function<void()> act;
  };
  std::vector<Step> steps_;
  QTimer timer_;
};

}  // namespace kiosk::testing
