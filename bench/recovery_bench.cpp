// How long the kiosk takes to come back by itself, through the real main window and the SQL
// Server stand-in: the store's server goes away, the keep-alive finds it and the out-of-service
// page goes up; then the server comes back, and the time runs from that moment to the first paint
// of the home page.
//   recovery/own_part      tries 1 ms apart: the kiosk's own part, the database check that finds
//                          both servers answering, the hand-over of its connections and the
//                          screen shown again and painted
//   recovery/first_wait    the program's own schedule (5 s to the first try, then doubling to
//                          60 s), the server back as soon as the page is up: what a customer
//                          meets after a short outage
// After a longer outage the wait in force (at most 60 s) replaces the first wait.
// Run: build/bench/recovery_bench
#include "app/background_window.h"
#include "app/startup_deployment.h"
#include "screen/checkin_kiosk.h"
#include "screen/kept_connections.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>

namespace {

using kiosk::BackgroundWindow;
using kiosk::RetrySchedule;
using kiosk::testing::Deployment;
using Service = BackgroundWindow::Service;

constexpr int kLimitMs = 120000;

// The time of the first paint of the watched widget since arm().
class FirstPaint : public QObject {
 public:
  void arm() {
    painted_ = false;
    clock_.start();
  }
  std::optional<double> seconds() const { return painted_ ? std::optional(seconds_) : std::nullopt; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !painted_ && clock_.isValid()) {
      painted_ = true;
      seconds_ = static_cast<double>(clock_.nsecsElapsed()) / 1e9;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QElapsedTimer clock_;
  bool painted_ = false;
  double seconds_ = 0;
};

template <typename Done>
bool run_until(Done done) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < kLimitMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  return done();
}

void move_folder(const QString& from, const QString& to) {
  if (!QDir().rename(from, to)) std::fprintf(stderr, "cannot rename %s\n", qPrintable(from));
}

void recovery(benchmark::State& state, const RetrySchedule& schedule) {
  Deployment deployment;
  deployment.write_config();
  qunsetenv("SQLSERVER_STANDIN_EVENTS");  // the events file is for tests; it would cost writes
  BackgroundWindow window(schedule);
  if (kiosk::testing::wait_for_start_up(window) != Service::in_service) {
    state.SkipWithError("the kiosk did not start in service");
    return;
  }
  FirstPaint first_paint;
  window.main_content->installEventFilter(&first_paint);
  const QString server = deployment.databases.root() + QStringLiteral("/store-server");
  for (auto _ : state) {
    move_folder(server, server + QStringLiteral(".down"));
    window.main_content->kept_connections->refresh_now();
    const bool out = run_until([&] { return window.service() == Service::out_of_service; });
    move_folder(server + QStringLiteral(".down"), server);
    if (!out) {
      state.SkipWithError("the keep-alive did not take the kiosk out of service");
      return;
    }
    first_paint.arm();
    if (!run_until([&] { return window.service() == Service::in_service && first_paint.seconds(); })) {
      state.SkipWithError("the home page did not come back");
      return;
    }
    state.SetIterationTime(*first_paint.seconds());
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A display of a kiosk's size, as the tests' offscreen screen.
  QTemporaryDir screen_folder;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    QFile file(screen_folder.filePath(QStringLiteral("screen.json")));
    if (file.open(QIODevice::WriteOnly)) {
      file.write(R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1920, "height": 1080,
                     "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
      file.close();
      qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + file.fileName()).toUtf8());
    }
  }
  if (qEnvironmentVariableIsEmpty("KIOSK_SOURCE_DIR")) qputenv("KIOSK_SOURCE_DIR", KIOSK_BENCH_SOURCE_DIR);
  QApplication app(argc, argv);

  benchmark::RegisterBenchmark("recovery/own_part", [](benchmark::State& state) {
    recovery(state, RetrySchedule(1, 1));
  })->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3)->ReportAggregatesOnly(true);
  benchmark::RegisterBenchmark("recovery/first_wait", [](benchmark::State& state) {
    recovery(state, RetrySchedule());
  })->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(1);

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
