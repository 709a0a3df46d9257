// What a customer waits through the real kiosk screen, against the SQL Server stand-in with 20 ms
// added to every round trip and the deployment's default time limits (5 s to log in, 10 s per
// statement), receipts to a capturing printer on 127.0.0.1:
//   screen/yes_to_success        from Yes in the confirmation dialog to the success box;
//   screen/lock_to_message       another connection takes the counter's lock as the customer
//                                says Yes and holds it: from then to the customer's message;
//   screen/step_to_indicator     from the start of a step (Enter on a scanned barcode) to the
//                                first paint of the "One moment, please…" indicator.
// Each iteration is one whole check-in; the times are measured by hand around the screen's own
// modal boxes, so the barcode, the receipt and the answering of boxes are outside them.
// Run: build/bench/screen_wait_bench
#include "median_reporter.h"
#include "private_home.h"
#include "odbc/odbc.h"
#include "screen/wait_indicator.h"
#include "support/capturing_printer.h"
#include "support/kiosk_under_test.h"
#include "support/modal_answerer.h"
#include "support/standin_server.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QMessageBox>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

using kiosk::testing::CapturingPrinter;
using kiosk::testing::KioskUnderTest;
using kiosk::testing::ModalAnswerer;
using kiosk::testing::StandinDatabase;
using kiosk::testing::StandinServer;

constexpr int kLatencyMs = 20;

// Answers the confirmation with Yes (running `at_yes` first) and the final box with OK, noting
// the box's title and the time between the two.
struct CheckinRun {
  QString title;
  QString text;
  double seconds = 0;
};

CheckinRun check_in(KioskUnderTest& screen, const QString& final_title, const std::function<void()>& at_yes) {
  CheckinRun run;
  QElapsedTimer clock;
  ModalAnswerer answerer;
  answerer.set_patience_ms(60000);
  answerer.expect("Confirm Customer Information", [&](QWidget* window) {
    if (at_yes) at_yes();
    clock.start();
    ModalAnswerer::click_button("Yes")(window);
  });
  answerer.expect(final_title, [&](QWidget* window) {
    run.seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    run.title = window->windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(window)) run.text = box->text();
    ModalAnswerer::accept()(window);
  });
  screen.scan(QStringLiteral("1-1001"));
  return run;
}

// Counts the indicator's paints and notes the time of the first since it was armed.
class FirstPaint : public QObject {
 public:
  void arm() {
    seconds_ = -1;
    clock_.start();
  }
  double seconds() const { return seconds_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && seconds_ < 0) seconds_ = static_cast<double>(clock_.nsecsElapsed()) / 1e9;
    return QObject::eventFilter(watched, event);
  }

 private:
  QElapsedTimer clock_;
  double seconds_ = -1;
};

}  // namespace

int main(int argc, char** argv) {
  // A private home, so that the font copy and any log stay out of the real user's folders.
  QTemporaryDir home;
  use_private_home(home);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  StandinServer server;  // before any ODBC call: it points unixODBC at the stand-in
  const StandinDatabase store = server.add_store_database();
  const StandinDatabase checkin = server.add_checkin_database();
  server.exec(store, QStringLiteral("INSERT INTO PATIENT (PATIENTNO, FNAME, LNAME, DOB, PHONE, ADDRSTR) VALUES "
                                    "(1001, 'Ana', 'Diaz', '1985-03-07 00:00:00', '5551234567', '12 Main St')"));
  CapturingPrinter printer;
  nlohmann::ordered_json config = kiosk::testing::kiosk_test_config();
  config["stores"]["1"] = server.config_section(store);
  config["stores"]["1"]["store"] = "Bench Store";
  config["checkin"] = server.config_section(checkin);
  config["printer"] = {{"ip", printer.ip().toStdString()}, {"port", printer.port()}};
  KioskUnderTest screen(config, kiosk::DatabaseTimeLimits{});
  FirstPaint first_paint;
  screen->wait_indicator->installEventFilter(&first_paint);
  server.set_latency_ms(kLatencyMs);
  qunsetenv("SQLSERVER_STANDIN_EVENTS");  // the events file is for tests; it would cost writes

  benchmark::RegisterBenchmark("screen/yes_to_success", [&](benchmark::State& state) {
    for (auto _ : state) {
      const CheckinRun run = check_in(screen, QStringLiteral("Success"), nullptr);
      if (run.title != QLatin1String("Success")) state.SkipWithError("the check-in did not succeed");
      state.SetIterationTime(run.seconds);
    }
  })->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);

  benchmark::RegisterBenchmark("screen/step_to_indicator", [&](benchmark::State& state) {
    for (auto _ : state) {
      ModalAnswerer answerer;
      answerer.expect("Confirm Customer Information", ModalAnswerer::click_button("No"));
      answerer.expect("Error", ModalAnswerer::accept());
      first_paint.arm();
      screen.scan(QStringLiteral("1-1001"));
      if (first_paint.seconds() < 0) state.SkipWithError("the indicator was never painted");
      state.SetIterationTime(first_paint.seconds());
    }
  })->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);

  std::unique_ptr<kiosk::OdbcConnection> holder;
  std::unique_ptr<kiosk::OdbcStatement> held;
  benchmark::RegisterBenchmark("screen/lock_to_message", [&](benchmark::State& state) {
    for (auto _ : state) {
      const CheckinRun run = check_in(screen, QStringLiteral("Error"), [&] {
        holder = kiosk::OdbcConnection::connect(StandinServer::connection_string(checkin));
        held = holder->statement();
        held->execute(QStringLiteral("SELECT checkin_count FROM pt_checkin_meta WITH (UPDLOCK, HOLDLOCK) WHERE "
                                     "store_id = ?"),
                      {QStringLiteral("1")});
      });
      held.reset();
      holder.reset();
      if (run.text != QLatin1String("We could not finish your check-in. Please try again, or see the pharmacy staff.")) {
        state.SkipWithError("not the check-in error");
      }
      state.SetIterationTime(run.seconds);
    }
  })->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

  benchmark::Initialize(&argc, argv);
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("at %d ms per round trip, limits 5 s / 10 s: Yes to the success box %.0f ms; counter lock held: "
              "lock to the customer's message %.0f ms; step start to the indicator's first paint %.1f ms\n",
              kLatencyMs, reporter.median("screen/yes_to_success"), reporter.median("screen/lock_to_message"),
              reporter.median("screen/step_to_indicator"));
  return 0;
}
