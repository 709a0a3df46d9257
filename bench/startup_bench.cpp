// The kiosk on a real X11 display (Xvfb with a window manager, as bench/startup_bench.sh sets
// up), beside its floor, the two programs launched alternately in one run:
//   --mode=startup  process start to the first painted pixel, and peak memory (VmHWM, read half a
//                   second after that pixel), against a bare maximized QMainWindow
//                   (minimal_window); --latency-ms=N adds N ms to every database round trip of
//                   the kiosk's start-up (the floor has no database)
//   --mode=idle     CPU used while idling on the home page (the process's CPU clock, in
//                   nanoseconds, over --idle-seconds after a settling pause), against the same
//                   window holding a blinking QLineEdit (minimal_window --line-edit)
// Neither program is changed or instrumented: the first painted pixel is seen from outside, by
// polling a few pixels of the root window until one leaves the empty screen's colour.
// Other flags: --kiosk=PATH, --floor=PATH, --repetitions=N (default 10 for startup, 3 for idle).
// Prints kiosk, floor and ratio of the medians.
#include "run_figures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int kFrameLimitMs = 60000;
constexpr int kSettleMs = 500;
constexpr int kIdleSettleMs = 3000;

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

// A few pixels of the root window: the centre and two points on its diagonal, where any
// maximized window paints.
class ScreenWatch {
 public:
  ScreenWatch() : display_(XOpenDisplay(nullptr)) {
    if (!display_) return;
    root_ = DefaultRootWindow(display_.get());
    const int width = DisplayWidth(display_.get(), DefaultScreen(display_.get()));
    const int height = DisplayHeight(display_.get(), DefaultScreen(display_.get()));
    points_ = {{{width / 2, height / 2}, {width / 4, height / 4}, {3 * width / 4, 3 * height / 4}}};
  }
  bool open() const { return display_ != nullptr; }

  std::array<unsigned long, 3> sample() const {
    std::array<unsigned long, 3> pixels{};
    for (std::size_t i = 0; i < points_.size(); ++i) {
      XImage* image = XGetImage(display_.get(), root_, points_[i].first, points_[i].second, 1, 1, AllPlanes, ZPixmap);
      if (image) {
        pixels[i] = XGetPixel(image, 0, 0);
        XDestroyImage(image);
      }
    }
    return pixels;
  }
  // Polls every millisecond until the sample differs from `empty` (or, with `until_equal`, until
  // it is `empty` again). False when the limit passes first.
  bool wait_for_change(const std::array<unsigned long, 3>& empty, const QElapsedTimer& clock, int limit_ms,
                       bool until_equal = false) const {
    while (clock.elapsed() < limit_ms) {
      if ((sample() == empty) == until_equal) return true;
      QThread::usleep(1000);
    }
    return false;
  }

 private:
  std::unique_ptr<Display, DisplayCloser> display_;
  Window root_ = 0;
  std::array<std::pair<int, int>, 3> points_{};
};

struct Program {
  QString path;
  QStringList arguments;
  QByteArray shown_marker;  // a line written before the main window shows; empty: none to check
  int latency_ms = 0;       // added to the kiosk's database round trips
};

struct Launch {
  double first_pixel_ms = 0;
  double peak_rss_mib = 0;
  double idle_cpu_percent = 0;
};

double peak_rss_mib(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly | QIODevice::Text)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
  }
  return 0;
}

// The CPU time a process has used so far, all its threads together (those that have ended too),
// in nanoseconds: the kernel's own per-process CPU clock, which counts the time each thread ran
// to the nanosecond. (The user and system times of /proc/PID/stat come in clock ticks of 10 ms,
// too coarse for a program that idles at a fraction of a percent.) -1 when it cannot be read.
long long cpu_ns(qint64 pid) {
  clockid_t clock = 0;
  if (clock_getcpuclockid(static_cast<pid_t>(pid), &clock) != 0) return -1;
  timespec used{};
  if (clock_gettime(clock, &used) != 0) return -1;
  return static_cast<long long>(used.tv_sec) * 1'000'000'000LL + used.tv_nsec;
}

std::optional<Launch> launch(const ScreenWatch& screen, const Program& program, int idle_seconds, QString& why) {
  QTemporaryDir output_dir;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  if (program.latency_ms > 0) {
    environment.insert(QStringLiteral("SQLSERVER_STANDIN_LATENCY_MS"), QString::number(program.latency_ms));
  } else {
    environment.remove(QStringLiteral("SQLSERVER_STANDIN_LATENCY_MS"));
  }
  const std::array<unsigned long, 3> empty = screen.sample();
  QProcess process;
  process.setProcessEnvironment(environment);
  // A file, not a pipe: nobody reads while the program starts, and a full pipe would stall it.
  process.setStandardOutputFile(output_dir.filePath(QStringLiteral("stdout")));
  process.setStandardErrorFile(QProcess::nullDevice());

  QElapsedTimer clock;
  clock.start();
  process.start(program.path, program.arguments);
  const bool painted = screen.wait_for_change(empty, clock, kFrameLimitMs);
  Launch result;
  result.first_pixel_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  if (painted) {
    QThread::msleep(kSettleMs);
    result.peak_rss_mib = peak_rss_mib(process.processId());
    if (idle_seconds > 0) {
      QThread::msleep(kIdleSettleMs);
      QElapsedTimer window;
      const long long before = cpu_ns(process.processId());
      window.start();
      QThread::sleep(static_cast<unsigned long>(idle_seconds));
      const long long after = cpu_ns(process.processId());
      const qint64 window_ns = window.nsecsElapsed();
      if (before < 0 || after < 0) {
        why = QStringLiteral("cannot read the CPU clock of %1").arg(program.path);
        process.kill();
        process.waitForFinished(10000);
        return std::nullopt;
      }
      result.idle_cpu_percent = 100.0 * static_cast<double>(after - before) / static_cast<double>(window_ns);
    }
  }
  process.kill();
  process.waitForFinished(10000);
  // The next start must meet the empty screen again.
  QElapsedTimer gone;
  gone.start();
  screen.wait_for_change(empty, gone, 5000, true);
  if (!painted) {
    why = QStringLiteral("%1 painted nothing within %2 ms").arg(program.path).arg(kFrameLimitMs);
    return std::nullopt;
  }
  if (!program.shown_marker.isEmpty()) {
    QFile output(output_dir.filePath(QStringLiteral("stdout")));
    output.open(QIODevice::ReadOnly);
    if (!output.readAll().contains(program.shown_marker)) {
      why = QStringLiteral("%1 showed something before its main window (a start-up error?)").arg(program.path);
      return std::nullopt;
    }
  }
  return result;
}

double ratio(double a, double b) { return b > 0 ? a / b : 0; }

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList arguments = QCoreApplication::arguments();
  const QDir here(QCoreApplication::applicationDirPath());
  const bool idle = flag_value(arguments, QStringLiteral("mode"), QStringLiteral("startup")) == QLatin1String("idle");
  const int latency_ms = flag_value(arguments, QStringLiteral("latency-ms"), QStringLiteral("0")).toInt();
  const int repetitions = std::max(
      1, flag_value(arguments, QStringLiteral("repetitions"), idle ? QStringLiteral("3") : QStringLiteral("10")).toInt());
  const int idle_seconds = idle ? std::max(1, flag_value(arguments, QStringLiteral("idle-seconds"), "10").toInt()) : 0;

  const Program kiosk{flag_value(arguments, QStringLiteral("kiosk"), here.filePath(QStringLiteral("../bin/kiosk"))),
                      {}, "Printer settings - IP: ", latency_ms};
  const Program floor{flag_value(arguments, QStringLiteral("floor"), here.filePath(QStringLiteral("minimal_window"))),
                      idle ? QStringList{QStringLiteral("--line-edit")} : QStringList{}, {}, 0};

  ScreenWatch screen;
  if (!screen.open()) {
    std::fprintf(stderr, "no X display (run through bench/startup_bench.sh)\n");
    return 1;
  }
  // One untimed start of each first, so that both meet a warm file cache.
  for (const Program* program : {&kiosk, &floor}) {
    QString why;
    if (!launch(screen, *program, 0, why)) {
      std::fprintf(stderr, "warm-up start failed: %s\n", qPrintable(why));
      return 1;
    }
  }

  std::vector<Launch> kiosk_runs;
  std::vector<Launch> floor_runs;
  for (int round = 0; round < repetitions; ++round) {
    // Alternately first, so that neither always meets the other's after-effects.
    const bool kiosk_first = round % 2 == 0;
    for (int turn = 0; turn < 2; ++turn) {
      const bool is_kiosk = (turn == 0) == kiosk_first;
      QString why;
      const std::optional<Launch> run = launch(screen, is_kiosk ? kiosk : floor, idle_seconds, why);
      if (!run) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
      }
      (is_kiosk ? kiosk_runs : floor_runs).push_back(*run);
      std::printf("  round %d %-6s first pixel %7.1f ms  peak %6.1f MiB%s\n", round + 1, is_kiosk ? "kiosk" : "floor",
                  run->first_pixel_ms, run->peak_rss_mib,
                  idle ? qPrintable(QStringLiteral("  idle CPU %1 %").arg(run->idle_cpu_percent, 0, 'f', 3)) : "");
      std::fflush(stdout);
    }
  }
  const auto medians = [](const std::vector<Launch>& runs, double Launch::*field) {
    std::vector<double> values;
    for (const Launch& run : runs) values.push_back(run.*field);
    return median(values);
  };
  if (idle) {
    const double k = medians(kiosk_runs, &Launch::idle_cpu_percent);
    const double f = medians(floor_runs, &Launch::idle_cpu_percent);
    std::printf("idle CPU over %d s (median of %d): kiosk %.3f %% of a core, floor (blinking QLineEdit) %.3f %%, "
                "ratio %.2fx\n",
                idle_seconds, repetitions, k, f, ratio(k, f));
    return 0;
  }
  const double kt = medians(kiosk_runs, &Launch::first_pixel_ms);
  const double ft = medians(floor_runs, &Launch::first_pixel_ms);
  const double km = medians(kiosk_runs, &Launch::peak_rss_mib);
  const double fm = medians(floor_runs, &Launch::peak_rss_mib);
  std::printf("start-up at %d ms database latency (median of %d):\n", latency_ms, repetitions);
  std::printf("  to the first painted pixel: kiosk %.1f ms, floor (maximized QMainWindow) %.1f ms, ratio %.2fx\n", kt,
              ft, ratio(kt, ft));
  std::printf("  peak memory (VmHWM):        kiosk %.1f MiB, floor %.1f MiB, ratio %.2fx\n", km, fm, ratio(km, fm));
  return 0;
}
