#pragma once
// A benchmark reporter that prints as the console reporter does and keeps each benchmark's
// median time and median counters by name, so that a benchmark's main can print ratios after
// the run. Lives as long as the main that runs the benchmarks.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.aggregate_name != "median") continue;
      const std::string name = run.run_name.function_name;
      medians_[name] = run.GetAdjustedRealTime();
      for (const auto& [counter, value] : run.counters) counters_[name][counter] = value.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Every benchmark's median, in the benchmark's own time unit.
  const std::map<std::string, double>& medians() const { return medians_; }
  // The median of one benchmark; 0 when it did not run.
  double median(const std::string& name) const {
    auto found = medians_.find(name);
    return found == medians_.end() ? 0 : found->second;
  }
  // The median of one of its counters; 0 when there is none.
  double counter(const std::string& name, const std::string& counter) const {
    auto found = counters_.find(name);
    if (found == counters_.end()) return 0;
    auto value = found->second.find(counter);
    return value == found->second.end() ? 0 : value->second;
  }

 private:
  std::map<std::string, double> medians_;
  std::map<std::string, std::map<std::string, double>> counters_;
};
