// The receipt of a known patient: barcode rendering, the one-bit conversion and the ESC/POS stream
// with its text drawn as raster lines, for a 10-digit patient number. Runs from build/bin, where the build lays out fonts/arial.ttf.
#include "receipt/receipt_fonts.h"
#include "receipt/code128_barcode.h"
#include "receipt/escpos_raster.h"
#include "receipt/receipt.h"
#include "receipt/receipt_stream.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace {

const QString kData = QStringLiteral("1234567890+'^'");
const QString kText = QStringLiteral(
    "Customer checked in:\nAna Pena (1234567890)\nDate of Birth: 03/07/1961\nRX Information:\n"
    "{'Ready for Pickup': 3, 'Billing': 0, 'Dispensing': 1, 'Filed Rx': 0}\nNo. of New RX: 2\n"
    "Reason: kiosk checkin");

// The font the build lays out beside the benchmark (build/bin/fonts).
QString font_path() { return QCoreApplication::applicationDirPath() + QStringLiteral("/fonts/arial.ttf"); }

void BM_WholeReceipt(benchmark::State& state) {
  const kiosk::ReceiptFonts fonts(font_path());
  const kiosk::Receipt receipt{kText.split(QLatin1Char('\n')), 42, kData};
  const QImage image = kiosk::render_code128(kData, fonts.latin_family());
  qsizetype bytes = 0;
  for (auto _ : state) {
    const std::vector<QByteArray> writes = kiosk::receipt_stream(receipt, fonts, 576);
    bytes = 0;
    for (const QByteArray& write : writes) bytes += write.size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["image_width_px"] = image.width();
  state.counters["image_height_px"] = image.height();
  state.counters["stream_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WholeReceipt)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

void BM_RenderBarcode(benchmark::State& state) {
  const kiosk::ReceiptFonts fonts(font_path());
  for (auto _ : state) benchmark::DoNotOptimize(kiosk::render_code128(kData, fonts.latin_family()));
}
BENCHMARK(BM_RenderBarcode)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

void BM_DitherAndPack(benchmark::State& state) {
  const kiosk::ReceiptFonts fonts(font_path());
  const QImage image = kiosk::render_code128(kData, fonts.latin_family());
  for (auto _ : state) {
    benchmark::DoNotOptimize(kiosk::raster_bit_image_command(kiosk::dither_floyd_steinberg(image)));
  }
}
BENCHMARK(BM_DitherAndPack)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);  // fonts need it; no window is opened
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
