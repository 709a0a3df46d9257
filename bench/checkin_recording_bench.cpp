// One whole check-in of a known patient through process_checkin: the four claim counts, the
// new-prescription count, the store's counter on its own connection, the numbered record, the
// barcode and the receipt sent to a capturing printer on 127.0.0.1, against the SQL Server
// stand-in with 20 ms added to every round trip (as to a server across the store's network).
// Reports the median time, the connections opened and statements run per check-in, and beside
// them the lower bound that the round trips alone impose (round trips x 20 ms).
// Run: build/bench/checkin_recording_bench
#include "checkin/checkin_processor.h"
#include "support/capturing_printer.h"
#include "support/receipt_font.h"
#include "support/standin_server.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

using kiosk::testing::CapturingPrinter;
using kiosk::testing::StandinDatabase;
using kiosk::testing::StandinServer;

constexpr int kLatencyMs = 20;
const QString kStore = QStringLiteral("5");

// What one check-in asked of the stand-in, from its events file.
struct Traffic {
  int connects = 0;
  int executes = 0;
  int commits = 0;
  int rollbacks = 0;
  int failures = 0;
  // The stand-in's own accounting: a login costs three round trips, every statement, commit and
  // roll-back one; closing costs none.
  int round_trips() const { return 3 * connects + executes + commits + rollbacks; }
};

Traffic traffic_of(const StandinServer& server) {
  Traffic traffic;
  for (const QJsonObject& event : server.events()) {
    const QString kind = event.value(QStringLiteral("event")).toString();
    if (kind == QLatin1String("connect")) ++traffic.connects;
    if (kind == QLatin1String("execute")) ++traffic.executes;
    if (kind == QLatin1String("commit")) ++traffic.commits;
    if (kind == QLatin1String("rollback")) ++traffic.rollbacks;
    if (kind == QLatin1String("connect_failed") || event.value(QStringLiteral("ok")) == QJsonValue(false)) {
      ++traffic.failures;
    }
  }
  return traffic;
}

// Passes everything on to the console and keeps the medians of the check-in benchmark.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.aggregate_name != "median") continue;
      median_ms_ = run.GetAdjustedRealTime();
      for (const auto& [name, counter] : run.counters) counters_[name] = counter.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double median_ms() const { return median_ms_; }
  double counter(const std::string& name) const {
    auto found = counters_.find(name);
    return found == counters_.end() ? 0 : found->second;
  }

 private:
  double median_ms_ = 0;
  std::map<std::string, double> counters_;
};

QString sql_time(int days_ago) {
  return QDateTime::currentDateTime().addDays(-days_ago).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void seed(StandinServer& server, const StandinDatabase& store) {
  server.exec(store, QStringLiteral("INSERT INTO PATIENT (PATIENTNO, FNAME, LNAME, DOB, PHONE, ADDRSTR) VALUES "
                                    "(1234567890, 'Ana', 'Diaz', '1985-03-07 00:00:00', '5551234567', '12 Main St')"));
  // Three ready, one billing, one dispensing, one filed; one new electronic prescription.
  const char* states[][2] = {{"B", "V"}, {"B", "V"}, {"B", "V"}, {"U", nullptr}, {"B", "R"}, {"F", nullptr}};
  int claim = 0;
  for (const auto& state : states) {
    ++claim;
    server.exec(store, QStringLiteral("INSERT INTO CLAIMS (CLAIMNO, PATIENTNO, RXNO, STATUS, DATEO, DATEF) VALUES "
                                      "(%1, 1234567890, %2, '%3', '%4', '2024-06-01 10:00:00')")
                           .arg(claim)
                           .arg(100 + claim)
                           .arg(QLatin1String(state[0]), sql_time(3)));
    if (state[1]) {
      server.exec(store, QStringLiteral("INSERT INTO PharmVerifLog (LogId, RxNo, RefillNo, VerifStatus) VALUES "
                                        "(%1, %2, 0, '%3')")
                             .arg(claim)
                             .arg(100 + claim)
                             .arg(QLatin1String(state[1])));
    }
  }
  server.exec(store, QStringLiteral("INSERT INTO PRESMSG (MSGID, PATLNAME, PatDateOfBirth, PatPhone, RECVDTTM) "
                                    "VALUES (1, 'Diaz', '03/07/1985', '5551234567', '%1')")
                         .arg(sql_time(0)));
}

}  // namespace

int main(int argc, char** argv) {
  // A private home, so the font copy and any log stay out of the real user's folders.
  QTemporaryDir home;
  qputenv("HOME", QDir::toNativeSeparators(home.path()).toUtf8());
  qputenv("XDG_DATA_HOME", QDir::toNativeSeparators(home.filePath(QStringLiteral(".local/share"))).toUtf8());
  qputenv("LOCALAPPDATA", QDir::toNativeSeparators(home.filePath(QStringLiteral("AppData/Local"))).toUtf8());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);  // the barcode is drawn with QPainter

  StandinServer server;  // before any ODBC call: it points unixODBC at the stand-in
  const StandinDatabase store = server.add_store_database();
  const StandinDatabase checkin = server.add_checkin_database();
  seed(server, store);

  nlohmann::ordered_json config;
  config["checkin"] = server.config_section(checkin);
  config["stores"][kStore.toStdString()] = server.config_section(store);
  config["store_id"] = kStore.toStdString();
  int messages_shown = 0;
  kiosk::CheckInProcessor processor(
      config, [](const QString& key) { return key; }, [&](const QString&) { ++messages_shown; },
      [](const QString&) {}, [](const QString&, const std::optional<QImage>&) {}, kStore,
      kiosk::testing::receipt_font_path());
  const std::optional<kiosk::Patient> patient =
      processor.verify_patient_by_number(kStore, QStringLiteral("1234567890"));
  if (!patient) {
    std::fprintf(stderr, "the seeded patient was not found\n");
    return 1;
  }
  CapturingPrinter printer;
  server.set_latency_ms(kLatencyMs);

  benchmark::RegisterBenchmark("checkin/process_checkin", [&](benchmark::State& state) {
    Traffic total;
    int receipts = static_cast<int>(printer.connections().size());
    for (auto _ : state) {
      state.PauseTiming();
      server.clear_events();
      state.ResumeTiming();

      processor.process_checkin(*patient, kStore, printer.ip(), printer.port());

      state.PauseTiming();
      const Traffic traffic = traffic_of(server);
      if (!printer.wait_for_connections(++receipts) || traffic.failures > 0 || messages_shown > 0) {
        state.SkipWithError("the check-in did not complete cleanly");
      }
      total.connects += traffic.connects;
      total.executes += traffic.executes;
      total.commits += traffic.commits;
      total.rollbacks += traffic.rollbacks;
      state.ResumeTiming();
    }
    const auto per_checkin = [&](int value) { return benchmark::Counter(value, benchmark::Counter::kAvgIterations); };
    state.counters["connections"] = per_checkin(total.connects);
    state.counters["statements"] = per_checkin(total.executes);
    state.counters["commits"] = per_checkin(total.commits);
    state.counters["rollbacks"] = per_checkin(total.rollbacks);
    state.counters["round_trips"] = per_checkin(total.round_trips());
    state.counters["lower_bound_ms"] = per_checkin(total.round_trips() * kLatencyMs);
  })->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(4)->Repetitions(5)->ReportAggregatesOnly(true);

  benchmark::Initialize(&argc, argv);
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("one check-in at %d ms per round trip: median %.1f ms; %.0f connections, %.0f statements, "
              "%.0f commits, %.0f roll-backs = %.0f round trips; lower bound %.0f ms (%.0f%% of the median)\n",
              kLatencyMs, reporter.median_ms(), reporter.counter("connections"), reporter.counter("statements"),
              reporter.counter("commits"), reporter.counter("rollbacks"), reporter.counter("round_trips"),
              reporter.counter("lower_bound_ms"),
              reporter.median_ms() > 0 ? 100.0 * reporter.counter("lower_bound_ms") / reporter.median_ms() : 0.0);
  return 0;
}
