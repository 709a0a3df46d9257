// One whole check-in of a known patient through the check-in services, in the order the screen's
// flow calls them, as on a deployed kiosk (the driver manager's connection pool on, warm): the
// claim counts, the new-prescription count, the store's counter on its own connection, the
// numbered record (process_checkin), the receipt composed (receiptmsg), its barcode and ESC/POS
// stream sent to a capturing printer on 127.0.0.1 (start_receipt, then the wait for its end),
// against the SQL Server stand-in with 20 and then 50 ms added to every round trip (as to a server
// across the store's network). The boxes are the screen's and cost nothing here.
//
// Beside each, in the same run and interleaved with it, its floor: the round trips a check-in
// cannot do without, on connections already open, through the bare ODBC API: one to the store
// database (the counts) and one to the check-in database (a write, autocommit on). Prints kiosk,
// floor and ratio for the whole check-in and for the time until the success box is called, and
// the connections and round trips per check-in.
// Run: build/bench/checkin_recording_bench
#include "bare_odbc.h"
#include "median_reporter.h"
#include "private_home.h"
#include "checkin/checkin_processor.h"
#include "checkin/checkin_recording.h"
#include "checkin/patient_lookups.h"
#include "checkin/receipt_printer.h"
#include "checkin/receipt_text.h"
#include "checkin/sql_statements.h"
#include "receipt/printer_connection.h"
#include "receipt/receipt.h"
#include "receipt/receipt_fonts.h"
#include "receipt/receipt_sending.h"
#include "support/capturing_printer.h"
#include "support/receipt_font.h"
#include "support/standin_server.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

namespace {

using kiosk::bench::BareConnection;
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
  use_private_home(home);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);  // the barcode is drawn with QPainter

  // Before any ODBC call: it points unixODBC at the stand-in, with pooling as on a kiosk.
  StandinServer server(StandinServer::Pooling::on);
  const StandinDatabase store = server.add_store_database();
  const StandinDatabase checkin = server.add_checkin_database();
  seed(server, store);

  nlohmann::ordered_json config;
  config["checkin"] = server.config_section(checkin);
  config["stores"][kStore.toStdString()] = server.config_section(store);
  config["store_id"] = kStore.toStdString();
  int errors_shown = 0;
  QElapsedTimer since_start;
  qint64 success_after_ns = 0;
  const kiosk::CheckInProcessor processor(config, kStore);
  const kiosk::ReceiptFonts fonts(kiosk::testing::receipt_font_path());
  const kiosk::PatientLookup lookup = kiosk::verify_patient_by_number(processor, kStore, QStringLiteral("1234567890"));
  if (!lookup.is_found()) {
    std::fprintf(stderr, "the seeded patient was not found\n");
    return 1;
  }
  CapturingPrinter printer;
  const kiosk::PrinterTarget target = kiosk::read_printer_target(config, printer.ip(), printer.port());
  // The check-in as the screen's flow runs it; where the flow shows the success box, the time is
  // taken. Anything that would have shown the customer an error counts in errors_shown.
  const auto check_in = [&](const kiosk::Patient& patient) {
    const kiosk::CheckinOutcome outcome = kiosk::process_checkin(processor, patient, kStore);
    if (!outcome.recorded()) {
      ++errors_shown;
      return;
    }
    const kiosk::Receipt receipt = kiosk::receiptmsg(patient, outcome.record.checkin_number, outcome.claims_info,
                                                     outcome.presmsg_info, {QStringLiteral("en"), {}});
    kiosk::PendingReceipt pending = kiosk::start_receipt(receipt, target, fonts);
    success_after_ns = since_start.nsecsElapsed();
    if (pending.failure || !pending.sending || !kiosk::receipt_printed(pending.sending->wait())) ++errors_shown;
  };
  int receipts = 0;
  // One check-in before timing: the pool's logins are made here, as by a kiosk's first customer.
  check_in(lookup.patient());
  if (!printer.wait_for_connections(++receipts) || errors_shown > 0) {
    std::fprintf(stderr, "the first check-in did not complete cleanly\n");
    return 1;
  }

  BareConnection store_floor(StandinServer::connection_string(store));
  BareConnection checkin_floor(StandinServer::connection_string(checkin));
  QStringList counts;
  for (const QLatin1String& count : kiosk::sql::kClaimsCounts) counts << QLatin1Char('(') + count + QLatin1Char(')');
  const QString counts_in_one_row = QStringLiteral("SELECT ") + counts.join(QStringLiteral(", "));
  const QString counter_write = QString(kiosk::bench::kFloorWrite);

  const int latencies[] = {20, 50};
  for (const int latency : latencies) {
    const std::string suffix = "/" + std::to_string(latency) + "ms";
    benchmark::RegisterBenchmark(("checkin/kiosk" + suffix).c_str(), [&, latency](benchmark::State& state) {
      server.set_latency_ms(latency);
      Traffic total;
      double success_ms = 0;
      for (auto _ : state) {
        state.PauseTiming();
        server.clear_events();
        success_after_ns = 0;
        state.ResumeTiming();

        since_start.start();
        check_in(lookup.patient());

        state.PauseTiming();
        success_ms += static_cast<double>(success_after_ns) / 1e6;
        const Traffic traffic = traffic_of(server);
        if (!printer.wait_for_connections(++receipts) || traffic.failures > 0 || errors_shown > 0) {
          state.SkipWithError("the check-in did not complete cleanly");
        }
        total.connects += traffic.connects;
        total.executes += traffic.executes;
        total.commits += traffic.commits;
        total.rollbacks += traffic.rollbacks;
        state.ResumeTiming();
      }
      const auto per_checkin = [&](double value) {
        return benchmark::Counter(value, benchmark::Counter::kAvgIterations);
      };
      state.counters["connections"] = per_checkin(total.connects);
      state.counters["round_trips"] = per_checkin(total.round_trips());
      state.counters["success_box_ms"] = per_checkin(success_ms);
    })->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(4)->Repetitions(5)->ReportAggregatesOnly(true);

    benchmark::RegisterBenchmark(("checkin/floor" + suffix).c_str(), [&, latency](benchmark::State& state) {
      server.set_latency_ms(latency);
      for (auto _ : state) {
        if (!store_floor.run(counts_in_one_row, {1234567890, 1234567890, 1234567890, 1234567890}, {}) ||
            !checkin_floor.run(counter_write, {1000}, {QByteArray("floor")})) {
          state.SkipWithError("the floor's statements failed");
        }
      }
      state.counters["round_trips"] = 2;
    })->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(4)->Repetitions(5)->ReportAggregatesOnly(true);
  }

  benchmark::Initialize(&argc, argv);
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  for (const int latency : latencies) {
    const std::string suffix = "/" + std::to_string(latency) + "ms";
    const std::string kiosk_name = "checkin/kiosk" + suffix;
    const double kiosk_ms = reporter.median(kiosk_name);
    const double floor_ms = reporter.median("checkin/floor" + suffix);
    const double success_ms = reporter.counter(kiosk_name, "success_box_ms");
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("check-in at %d ms per round trip: kiosk %.1f ms, floor %.1f ms, ratio %.2fx; "
                "to the success box %.1f ms (ratio %.2fx); %.1f logins and %.1f round trips per check-in "
                "(floor 0 and 2)\n",
                latency, kiosk_ms, floor_ms, ratio(kiosk_ms, floor_ms), success_ms, ratio(success_ms, floor_ms),
                reporter.counter(kiosk_name, "connections"), reporter.counter(kiosk_name, "round_trips"));
  }
  return 0;
}
