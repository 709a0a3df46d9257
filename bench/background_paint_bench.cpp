// Repainting the main window's background, as every page change, box and veil over it does: the
// whole 1920 x 1080 window and a button-sized part of it, into a 32-bit picture as the window's
// backing store is. The picture as the label holds it (luma and quarter-size chroma, converted
// for the part painted) beside the same picture at three bytes a pixel drawn as a pixmap.
//
//   QT_QPA_PLATFORM=offscreen build/bench/background_paint_bench [resource-folder]
// The resource folder defaults to the folder of this program's build (build/bin).
#include "app/background_picture.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QRegion>

#include <benchmark/benchmark.h>

#include <optional>

namespace {

QDir g_resources;
const QSize kWindow(1920, 1080);

enum class Held { planes, three_bytes };

void BM_Repaint(benchmark::State& state, Held held, QRect part) {
  kiosk::BackgroundPicture picture =
      kiosk::decode_background_picture(g_resources.filePath(QStringLiteral("img/bg.jpg")), kWindow);
  if (!picture.planes) {
    state.SkipWithError("the design did not decode as planes");
    return;
  }
  if (held == Held::three_bytes) picture = {std::nullopt, picture.planes->to_image()};
  kiosk::BackgroundLabel label(nullptr);
  label.set_picture(std::move(picture));
  label.setScaledContents(true);
  label.resize(kWindow);
  QImage backing(kWindow, QImage::Format_RGB32);
  const QRegion region(part);
  for (auto _ : state) {
    label.render(&backing, part.topLeft(), region, QWidget::RenderFlags());
    benchmark::DoNotOptimize(backing.constBits());
  }
  state.SetItemsProcessed(state.iterations() * part.width() * part.height());
}

const QRect kWhole(QPoint(0, 0), kWindow);
const QRect kButton(760, 820, 400, 120);

BENCHMARK_CAPTURE(BM_Repaint, whole_window_planes, Held::planes, kWhole)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Repaint, whole_window_three_bytes, Held::three_bytes, kWhole)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Repaint, button_planes, Held::planes, kButton)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Repaint, button_three_bytes, Held::three_bytes, kButton)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  QApplication app(argc, argv);
  g_resources.setPath(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QCoreApplication::applicationDirPath() +
                                                                        QStringLiteral("/../bin"));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
