// The time the kiosk takes to refuse an update whose signature file carries a signature of the
// wrong length, for a 200 KB update and a 512 MiB one, served by the tests' HTTP server on
// 127.0.0.1. The signature file is fetched and checked before anything of the update is asked
// for, so the time must not grow with the update's size. And the time to refuse a header flood.
#include "shell/ed25519.h"
#include "shell/log_format.h"
#include "shell/update_check.h"
#include "shell/update_manifest.h"
#include "signing_key.h"
#include "support/http_test_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include <array>

namespace {

void BM_RefuseWrongLengthSignature(benchmark::State& state) {
  const qint64 update_bytes = state.range(0);
  QTemporaryDir work;
  const QString previous = QDir::currentPath();
  QDir::setCurrent(work.path());
  const kiosk::ed25519::SigningKey key = kiosk::ed25519::SigningKey::generate();
  const kiosk::UpdateManifest manifest{"Kiosk", "2.0", update_bytes, {}};
  std::array<std::uint8_t, 63> short_signature{};  // one byte short of an Ed25519 signature
  kiosk::testing::HttpTestServer server;
  server.answer(QStringLiteral("/download-signature/Kiosk"),
                {200, QByteArray::fromStdString(kiosk::signature_file_text(manifest, short_signature))});
  server.answer(QStringLiteral("/download-update/Kiosk"), {200, {}, kiosk::testing::HttpTestServer::Delivery::Whole, {},
                                                           update_bytes});
  kiosk::UpdateSettings settings{server.base_url(), QStringLiteral("pw"), 10000};
  settings.public_key = QString::fromStdString(kiosk::ed25519::public_key_text(key.public_key()));
  for (auto _ : state) {
    kiosk::UpdateChecker(settings, "1.0", nullptr).download_and_install_update("2.0");
  }
  state.counters["update_bytes"] = static_cast<double>(update_bytes);
  state.counters["update_requests"] = server.requests_for(QStringLiteral("/download-update/Kiosk"));
  QDir::setCurrent(previous);
}
BENCHMARK(BM_RefuseWrongLengthSignature)
    ->Arg(200 * 1000)
    ->Arg(qint64(512) * 1024 * 1024)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A server that sends header lines without end: refused once the head passes 32 KiB, long
// before the 10 s limit of the request.
void BM_RefuseHeaderFlood(benchmark::State& state) {
  kiosk::testing::HttpTestServer server;
  server.answer(QStringLiteral("/latest-version/Kiosk"), {200, {}, kiosk::testing::HttpTestServer::Delivery::HeaderFlood});
  const kiosk::UpdateSettings settings{server.base_url(), QStringLiteral("pw"), 10000};
  for (auto _ : state) kiosk::UpdateChecker(settings, "1.0", nullptr).check_for_updates();
}
BENCHMARK(BM_RefuseHeaderFlood)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  kiosk::log::install_fallback_logger();
  spdlog::default_logger()->set_level(spdlog::level::off);  // one refusal line per run is no figure
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
