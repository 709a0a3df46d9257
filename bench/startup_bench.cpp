// Start-up of the kiosk from process start to its main window's first frame, and its peak
// memory, beside a minimal Qt Widgets program built the same way; both launched the same way in
// one run. Each program runs under Qt's VNC platform plugin at 1920x1080 and is watched from
// outside as a VNC viewer would (tests/support/vnc_viewer.h): neither program is changed or
// instrumented.
// Peak memory is the kernel's high-water mark of resident memory (VmHWM), read half a second
// after the first frame, so that the first turns of the event loop are included.
//
// Run through bench/startup_bench.sh, which prepares a deployment the kiosk can start on (a
// configuration, the stand-in databases, no update server). Flags besides Google Benchmark's:
//   --kiosk=PATH    the kiosk program (default: ../bin/kiosk beside this program)
//   --minimal=PATH  the minimal program (default: minimal_window beside this program)
//   --repetitions=N starts of each program (default 10); the medians are compared
#include "support/vnc_viewer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>

namespace kiosk::bench {
namespace {

constexpr int kFrameLimitMs = 60000;
constexpr int kSettleMs = 500;

struct Program {
  QString path;
  // A line the program writes to standard output before it shows its main window; empty when
  // there is none to check. It tells the kiosk's main window from a start-up error box.
  QByteArray shown_marker;
};

struct Launch {
  double first_frame_ms = 0;
  double peak_rss_mib = 0;
};

// VmHWM of a running process, in MiB; 0 where /proc is not there.
double peak_rss_mib(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly | QIODevice::Text)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
  }
  return 0;
}

std::optional<Launch> launch(const Program& program, QString& why) {
  QTemporaryDir output_dir;
  const quint16 port = testing::VncViewer::free_port();
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("vnc:size=1920x1080:port=%1").arg(port));
  QProcess process;
  process.setProcessEnvironment(environment);
  // A file, not a pipe: nobody reads while the program starts, and a full pipe would stall it.
  process.setStandardOutputFile(output_dir.filePath(QStringLiteral("stdout")));
  process.setStandardErrorFile(QProcess::nullDevice());

  QElapsedTimer clock;
  clock.start();
  process.start(program.path, {});
  testing::VncViewer viewer;
  std::optional<qint64> frame_ns;
  if (viewer.connect(port, kFrameLimitMs, why)) frame_ns = viewer.wait_for_painted_frame(clock, kFrameLimitMs, why);
  Launch result;
  if (frame_ns) {
    result.first_frame_ms = static_cast<double>(*frame_ns) / 1e6;
    QThread::msleep(kSettleMs);
    result.peak_rss_mib = peak_rss_mib(process.processId());
  }
  process.kill();
  process.waitForFinished(10000);
  if (!frame_ns) return std::nullopt;

  if (!program.shown_marker.isEmpty()) {
    QFile output(output_dir.filePath(QStringLiteral("stdout")));
    output.open(QIODevice::ReadOnly);
    if (!output.readAll().contains(program.shown_marker)) {
      why = QStringLiteral("%1 showed something before its main window (a start-up error?); see its log")
                .arg(program.path);
      return std::nullopt;
    }
  }
  return result;
}

void startup(benchmark::State& state, const Program& program) {
  for (auto _ : state) {
    QString why;
    const std::optional<Launch> result = launch(program, why);
    if (!result) {
      state.SkipWithError(why.toStdString().c_str());
      break;
    }
    state.SetIterationTime(result->first_frame_ms / 1000.0);
    state.counters["peak_rss_MiB"] = result->peak_rss_mib;
  }
}

// Prints the usual table and keeps each benchmark's medians for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  struct Medians {
    double time_ms = 0;
    double peak_rss_mib = 0;
  };
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.aggregate_name != "median" || run.error_occurred) continue;
      Medians& m = medians[run.run_name.function_name];
      m.time_ms = run.GetAdjustedRealTime();  // the benchmarks report in milliseconds
      const auto counter = run.counters.find("peak_rss_MiB");
      if (counter != run.counters.end()) m.peak_rss_mib = counter->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, Medians> medians;
};

QString flag_value(int argc, char** argv, const char* name, const QString& fallback) {
  const QByteArray prefix = QByteArray("--") + name + '=';
  for (int i = 1; i < argc; ++i) {
    const QByteArray argument(argv[i]);
    if (argument.startsWith(prefix)) return QString::fromLocal8Bit(argument.mid(prefix.size()));
  }
  return fallback;
}

}  // namespace
}  // namespace kiosk::bench

int main(int argc, char** argv) {
  using namespace kiosk::bench;
  benchmark::Initialize(&argc, argv);
  QCoreApplication app(argc, argv);
  const QDir here(QCoreApplication::applicationDirPath());
  const Program kiosk{flag_value(argc, argv, "kiosk", here.filePath(QStringLiteral("../bin/kiosk"))),
                      "Printer settings - IP: "};
  const Program minimal{flag_value(argc, argv, "minimal", here.filePath(QStringLiteral("minimal_window"))), {}};
  const int repetitions = std::max(1, flag_value(argc, argv, "repetitions", QStringLiteral("10")).toInt());

  // One untimed start of each first, so that both meet a warm file cache.
  for (const Program* program : {&kiosk, &minimal}) {
    QString why;
    if (!launch(*program, why)) {
      std::fprintf(stderr, "warm-up start of %s failed: %s\n", qPrintable(program->path), qPrintable(why));
      return 1;
    }
  }

  for (const auto& [name, program] : {std::pair{"kiosk_startup", &kiosk}, std::pair{"minimal_startup", &minimal}}) {
    benchmark::RegisterBenchmark(name, [program = program](benchmark::State& state) { startup(state, *program); })
        ->Iterations(1)
        ->Repetitions(repetitions)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const auto k = reporter.medians.find("kiosk_startup");
  const auto m = reporter.medians.find("minimal_startup");
  if (k == reporter.medians.end() || m == reporter.medians.end()) {
    std::fprintf(stderr, "no medians to compare (a benchmark failed)\n");
    return 1;
  }
  std::printf("\nMedians (target: kiosk at most 1.5 times the minimal program on both)\n");
  std::printf("  start-up to first frame: kiosk %.1f ms, minimal %.1f ms, ratio %.2f\n", k->second.time_ms,
              m->second.time_ms, k->second.time_ms / m->second.time_ms);
  std::printf("  peak memory (VmHWM):     kiosk %.1f MiB, minimal %.1f MiB, ratio %.2f\n", k->second.peak_rss_mib,
              m->second.peak_rss_mib, k->second.peak_rss_mib / m->second.peak_rss_mib);
  return 0;
}
