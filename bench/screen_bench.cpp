// The kiosk screen's two costly moments, with the real style sheet, translations and logo:
//   - construction of CheckInKiosk (what start-up pays once), alone and up to its first paint;
//   - a language change, which rebuilds the whole home page; timed alone and up to the new
//     page's first paint (the old widgets deleted, the layout settled, the page painted), which
//     is what a customer's touch waits for. Target: under 50 ms.
//
//   QT_QPA_PLATFORM=offscreen build/bin/screen_bench [resource-folder]
// The resource folder defaults to the folder of this program (build/bin).
#include "screen/checkin_kiosk.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

QDir g_resources;

const char* const kConfig = R"({
  "store_id": "12",
  "stores": {"12": {"store": "Maple Street", "password": "x"}},
  "checkin": {"password": "x"},
  "dialpad": {"api_key": "x", "from_number": "", "user_id": "", "sender_group_id": ""},
  "default_language": "en",
  "printer": {"ip": "virtual"}
})";

const nlohmann::ordered_json& config() {
  static const auto parsed = nlohmann::ordered_json::parse(kConfig);
  return parsed;
}

QString stylesheet() {
  QFile file(g_resources.filePath(QStringLiteral("style.qss")));
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

std::unique_ptr<kiosk::CheckInKiosk> make_screen(const QString& sheet) {
  return std::make_unique<kiosk::CheckInKiosk>(
      config(), sheet, nullptr, nullptr, QStringLiteral("1.0"), g_resources.filePath(QStringLiteral("DTLang.json")),
      g_resources.filePath(QStringLiteral("img/bg.jpg")), g_resources.filePath(QStringLiteral("img/logo.png")),
      g_resources.filePath(QStringLiteral("fonts/arial.ttf")));
}

void settle() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::sendPostedEvents();
}

void BM_Construction(benchmark::State& state) {
  const QString sheet = stylesheet();
  for (auto _ : state) {
    auto screen = make_screen(sheet);
    benchmark::DoNotOptimize(screen.get());
    state.PauseTiming();
    screen.reset();
    settle();
    state.ResumeTiming();
  }
}

// Construction, then shown at its size and painted once: what start-up pays before the
// customer sees the page.
void BM_ConstructionToFirstPaint(benchmark::State& state) {
  const QString sheet = stylesheet();
  for (auto _ : state) {
    auto screen = make_screen(sheet);
    screen->setFixedSize(1300, 800);
    screen->show();
    settle();
    screen->repaint();
    state.PauseTiming();
    screen.reset();
    settle();
    state.ResumeTiming();
  }
}

void BM_LanguageChange(benchmark::State& state) {
  auto screen = make_screen(stylesheet());
  screen->setFixedSize(1300, 800);
  screen->show();
  settle();
  const QString languages[] = {QStringLiteral("sch"), QStringLiteral("es"), QStringLiteral("tch"),
                               QStringLiteral("en")};
  std::size_t next = 0;
  for (auto _ : state) {
    screen->change_language(languages[next++ % 4]);
    state.PauseTiming();
    settle();
    state.ResumeTiming();
  }
}

void BM_LanguageChangeToFirstPaint(benchmark::State& state) {
  auto screen = make_screen(stylesheet());
  screen->setFixedSize(1300, 800);
  screen->show();
  settle();
  screen->repaint();
  const QString languages[] = {QStringLiteral("sch"), QStringLiteral("es"), QStringLiteral("tch"),
                               QStringLiteral("en")};
  std::size_t next = 0;
  for (auto _ : state) {
    screen->change_language(languages[next++ % 4]);
    settle();
    screen->repaint();
  }
}

BENCHMARK(BM_Construction)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(BM_ConstructionToFirstPaint)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(BM_LanguageChange)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(BM_LanguageChangeToFirstPaint)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  g_resources.setPath(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QCoreApplication::applicationDirPath());
  if (!QFile::exists(g_resources.filePath(QStringLiteral("style.qss")))) {
    std::fprintf(stderr, "no style.qss in %s\n", qPrintable(g_resources.path()));
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
