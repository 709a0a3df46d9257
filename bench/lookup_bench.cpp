// A patient lookup by number through the kiosk's own layer (the look-up service, our ODBC classes)
// against the same round trip written directly on the ODBC C API, in one process, on the same
// stand-in database with no latency added: connect, prepare, bind, execute, describe, fetch
// every column of the row, close. Reports both medians and their ratio (target: at most 1.2).
// Run: build/bench/lookup_bench
#include "median_reporter.h"
#include "checkin/checkin_processor.h"
#include "checkin/patient_lookups.h"
#include "direct_odbc_lookup.h"
#include "support/standin_server.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

using kiosk::testing::StandinDatabase;
using kiosk::testing::StandinServer;

}  // namespace

int main(int argc, char** argv) {
  StandinServer server;  // before any ODBC call: it points unixODBC at the stand-in
  const StandinDatabase store = server.add_store_database();
  server.load_demo_data(store, StandinServer::Schema::store);
  qunsetenv("SQLSERVER_STANDIN_EVENTS");  // the events file is for tests; it would cost two writes

  const nlohmann::ordered_json config = {{"stores", {{"12", server.config_section(store)}}}, {"store_id", "12"}};
  const kiosk::CheckInProcessor processor(config, QStringLiteral("12"));
  const QString patient_no = QStringLiteral("1001");
  const QString connection_string = processor.create_store_connection_string(QStringLiteral("12"));

  benchmark::RegisterBenchmark("lookup/kiosk_layer", [&](benchmark::State& state) {
    for (auto _ : state) {
      kiosk::PatientLookup lookup = kiosk::verify_patient_by_number(processor, QStringLiteral("12"), patient_no);
      if (!lookup.is_found()) state.SkipWithError("no patient");
      benchmark::DoNotOptimize(lookup);
    }
  })->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(true);

  benchmark::RegisterBenchmark("lookup/direct_odbc", [&](benchmark::State& state) {
    for (auto _ : state) {
      const int columns = kiosk::bench::direct_odbc_lookup(connection_string, patient_no);
      if (columns == 0) state.SkipWithError("no patient");
      benchmark::DoNotOptimize(columns);
    }
  })->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(true);

  benchmark::Initialize(&argc, argv);
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const auto& medians = reporter.medians();
  const auto layer = medians.find("lookup/kiosk_layer");
  const auto direct = medians.find("lookup/direct_odbc");
  if (layer != medians.end() && direct != medians.end() && direct->second > 0) {
    std::printf("median kiosk layer %.1f us, direct ODBC %.1f us, ratio %.3f (target <= 1.2)\n", layer->second,
                direct->second, layer->second / direct->second);
  }
  return 0;
}
