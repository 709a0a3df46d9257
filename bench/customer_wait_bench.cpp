// What a customer waits for, up to the first paint of what they wait for, through the real kiosk
// screen against the SQL Server stand-in with the driver manager's pool on and 20 ms added to
// every round trip; beside each figure its floor, measured in the same process and interleaved
// with it (kiosk, floor, floor, kiosk, ...): a bare Qt window that does only the round trips the
// step needs, on connections it opened when it started, through the bare ODBC API, and shows a
// plain QMessageBox.
//   enter_to_confirmation  Enter on a scanned barcode to the confirmation's first paint
//                          (floor: one round trip, the look-up, then the box);
//   yes_to_success         Yes in the confirmation to the success box's first paint
//                          (floor: two round trips, the counts and an autocommitted write).
// Each in three situations, each in processes of its own:
//   warm                   right after another check-in;
//   first                  the first customer after start-up (a fresh process per sample, after
//                          the start-up's connection check, as the main window makes it);
//   idle                   after a quiet spell longer than the pool keeps an idle connection.
//                          The seam: the pool's CPTimeout is 2 s instead of 600 s and the spell
//                          3 s, in the proportions of 10 minutes and 15 idle minutes in a store;
//                          the kiosk's keep-alive refreshes every 0.2 s instead of every minute.
// Prints kiosk, floor and the median of the pairwise ratios, in milliseconds.
//
//   build/bench/customer_wait_bench [--rounds=N] [--latency-ms=MS]
#include "bare_odbc.h"
#include "private_home.h"
#include "run_figures.h"
#include "checkin/sql_statements.h"
#include "checkin/startup_connections.h"
#include "odbc/odbc.h"
#include "screen/kept_connections.h"
#include "support/capturing_printer.h"
#include "support/kiosk_under_test.h"
#include "support/modal_answerer.h"
#include "support/standin_server.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using kiosk::bench::BareConnection;
using kiosk::testing::CapturingPrinter;
using kiosk::testing::KioskUnderTest;
using kiosk::testing::ModalAnswerer;
using kiosk::testing::StandinDatabase;
using kiosk::testing::StandinServer;

constexpr int kPoolExpirySeconds = 2;  // stands for the deployment's 600 s
constexpr int kQuietMs = 3000;         // stands for 15 minutes

const QString kConfirmTitle = QStringLiteral("Confirm Customer Information");
const QString kSuccessTitle = QStringLiteral("Success");
const QString kFloorConfirmTitle = QStringLiteral("Floor Confirmation");
const QString kFloorSuccessTitle = QStringLiteral("Floor Success");

// The benchmark's application: counts how deeply event handlers are nested on the GUI thread, so
// that the paint watch sees where the handling of the event that painted a window ends.
class WatchedApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    if (QThread::currentThread() != thread()) return QApplication::notify(receiver, event);
    ++depth_;
    const bool handled = QApplication::notify(receiver, event);
    --depth_;
    if (event_done) event_done(depth_);
    return handled;
  }
  int depth() const { return depth_; }
  // Called on the GUI thread after each event's handling, with the depth that remains.
  std::function<void(int)> event_done;

 private:
  int depth_ = 0;
};

// The time from arm() to the end of the first paint of a window of the armed title. Qt paints a
// window in one go, inside the handling of one event (its update request or its exposure): the
// window's own paint event comes first, each widget's after it, then the flush of the window's
// backing store. The first paint event seen at nesting depth d marks the start; the end is when
// the event at depth d - 1 that sent it has been handled. This holds however the painting was
// reached, also from an event loop nested in an event handler (a zero timer set there may wait
// until that handler returns, and was seen to miss paints so).
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(WatchedApplication& app) : app_(app) {
    app_.installEventFilter(this);
    app_.event_done = [this](int depth) {
      if (painting_depth_ > 0 && ms_ < 0 && depth < painting_depth_ - 1) stop();
    };
  }
  ~PaintWatch() override {
    app_.event_done = nullptr;
    app_.removeEventFilter(this);
  }
  PaintWatch(const PaintWatch&) = delete;
  PaintWatch& operator=(const PaintWatch&) = delete;

  void arm(const QString& title) {
    title_ = title;
    ms_ = -1;
    painting_depth_ = 0;
    clock_.start();
  }
  // Waits (running the event loop) until the armed window has painted; its time, or -1 when it
  // did not paint within 10 s.
  double painted_ms() {
    QElapsedTimer waited;
    waited.start();
    while (ms_ < 0 && waited.elapsed() < 10000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      // Painted outside any event's handling (none to wait for): it is over once that returned.
      if (ms_ < 0 && painting_depth_ == 1) stop();
    }
    return ms_;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && painting_depth_ == 0 && !title_.isEmpty()) {
      auto* widget = qobject_cast<QWidget*>(watched);
      if (widget && widget->window()->windowTitle() == title_) painting_depth_ = app_.depth();
    }
    return false;
  }

 private:
  void stop() { ms_ = static_cast<double>(clock_.nsecsElapsed()) / 1e6; }

  WatchedApplication& app_;
  QString title_;
  QElapsedTimer clock_;
  int painting_depth_ = 0;  // the depth of the first paint event; 0 before it
  double ms_ = -1;
};

struct Waits {
  double enter_ms = -1;
  double yes_ms = -1;
};

// One check-in of patient 1001 through the kiosk screen: Enter on the scan, Yes, OK.
Waits kiosk_checkin(KioskUnderTest& screen, PaintWatch& paint) {
  Waits waits;
  ModalAnswerer answerer;
  answerer.set_patience_ms(60000);
  answerer.expect(kConfirmTitle, [&](QWidget* window) {
    waits.enter_ms = paint.painted_ms();
    paint.arm(kSuccessTitle);
    ModalAnswerer::click_button(QStringLiteral("Yes"))(window);
  });
  answerer.expect(kSuccessTitle, [&](QWidget* window) {
    waits.yes_ms = paint.painted_ms();
    ModalAnswerer::accept()(window);
  });
  QLineEdit* input = screen->main_input;
  input->setFocus();
  input->setText(QStringLiteral("1-1001"));
  paint.arm(kConfirmTitle);
  QTest::keyClick(input, Qt::Key_Return);
  if (!answerer.all_used()) return {};
  return waits;
}

// The floor: a window with one line edit; Enter runs the look-up, asks, and on Yes runs the
// counts and one write, then says so.
class FloorWindow : public QWidget {
 public:
  FloorWindow(BareConnection& store, BareConnection& checkin) : store_(store), checkin_(checkin) {
    input = new QLineEdit(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(input);
    QStringList counts;
    for (const QLatin1String& count : kiosk::sql::kClaimsCounts) counts << QLatin1Char('(') + count + QLatin1Char(')');
    counts_ = QStringLiteral("SELECT ") + counts.join(QStringLiteral(", "));
    connect(input, &QLineEdit::returnPressed, this, [this] { on_enter(); });
    resize(1300, 800);
    show();
  }
  QLineEdit* input = nullptr;

 private:
  void on_enter() {
    if (!store_.run(QString(kiosk::sql::kPatientByNumber), {}, {input->text().toUtf8()})) return;
    QMessageBox confirm(QMessageBox::Question, kFloorConfirmTitle, QStringLiteral("Ana Diaz\n03/07/1985"),
                        QMessageBox::Yes | QMessageBox::No, this);
    if (confirm.exec() != QMessageBox::Yes) return;
    if (!store_.run(counts_, {1001, 1001, 1001, 1001}, {}) ||
        !checkin_.run(QString(kiosk::bench::kFloorWrite), {1000}, {QByteArray("floor")})) {
      return;
    }
    QMessageBox done(QMessageBox::Information, kFloorSuccessTitle, QStringLiteral("Customer checked in: Ana Diaz"),
                     QMessageBox::Ok, this);
    done.exec();
  }

  BareConnection& store_;
  BareConnection& checkin_;
  QString counts_;
};

Waits floor_checkin(FloorWindow& floor, PaintWatch& paint) {
  Waits waits;
  ModalAnswerer answerer;
  answerer.set_patience_ms(60000);
  answerer.expect(kFloorConfirmTitle, [&](QWidget* window) {
    waits.enter_ms = paint.painted_ms();
    paint.arm(kFloorSuccessTitle);
    ModalAnswerer::click_button(QStringLiteral("&Yes"))(window);
  });
  answerer.expect(kFloorSuccessTitle, [&](QWidget* window) {
    waits.yes_ms = paint.painted_ms();
    ModalAnswerer::accept()(window);
  });
  floor.input->setFocus();
  floor.input->setText(QStringLiteral("1001"));
  paint.arm(kFloorConfirmTitle);
  QTest::keyClick(floor.input, Qt::Key_Return);
  if (!answerer.all_used()) return {};
  return waits;
}

// Prints one sample. A wait that was not measured (no paint seen, or a window that did not come)
// is a fault of the benchmark, never a sample left out: false, and the run fails.
bool print_sample(const char* situation, const char* side, const Waits& waits) {
  if (waits.enter_ms < 0 || waits.yes_ms < 0) {
    std::fprintf(stderr, "%s %s: %s not measured\n", situation, side,
                 waits.enter_ms < 0 ? "Enter to confirmation" : "Yes to success box");
    return false;
  }
  std::printf("sample %s %s %.3f %.3f\n", situation, side, waits.enter_ms, waits.yes_ms);
  std::fflush(stdout);
  return true;
}

// The stand-in and its seeded databases, and the configuration of a kiosk on them.
struct Deployment {
  explicit Deployment(int latency_ms, std::optional<int> pool_expiry_s) : server(StandinServer::Pooling::on) {
    if (pool_expiry_s) {
      // The seam: the same registration with a shorter CPTimeout, read at the first ODBC call.
      QFile ini(expiry_dir.filePath(QStringLiteral("odbcinst.ini")));
      ini.open(QIODevice::WriteOnly);
      const QString driver = StandinServer::driver_path();
      ini.write(QStringLiteral("[ODBC]\nPooling = Yes\n\n[ODBC Driver 18 for SQL Server]\nDriver = %1\n"
                               "DontDLClose = 1\nCPTimeout = %2\n\n[SQL Server]\nDriver = %1\nDontDLClose = 1\n"
                               "CPTimeout = %2\n")
                    .arg(driver)
                    .arg(*pool_expiry_s)
                    .toUtf8());
      ini.close();
      qputenv("ODBCSYSINI", QDir::toNativeSeparators(expiry_dir.path()).toUtf8());
    }
    store = server.add_store_database();
    checkin = server.add_checkin_database();
    server.exec(store, QStringLiteral("INSERT INTO PATIENT (PATIENTNO, FNAME, LNAME, DOB, PHONE, ADDRSTR) VALUES "
                                      "(1001, 'Ana', 'Diaz', '1985-03-07 00:00:00', '5551234567', '12 Main St')"));
    config = kiosk::testing::kiosk_test_config();
    config["stores"]["1"] = server.config_section(store);
    config["stores"]["1"]["store"] = "Bench Store";
    config["checkin"] = server.config_section(checkin);
    config["printer"] = {{"ip", printer.ip().toStdString()}, {"port", printer.port()}};
    server.set_latency_ms(latency_ms);
    qunsetenv("SQLSERVER_STANDIN_EVENTS");  // the events file is for tests; it would cost writes
  }

  QTemporaryDir expiry_dir;
  StandinServer server;
  StandinDatabase store;
  StandinDatabase checkin;
  CapturingPrinter printer;
  nlohmann::ordered_json config;
};

// What the main window does around the kiosk screen: the connection check of both databases
// before the screen exists, then the hand-over of its two connections to the screen.
struct StartedKiosk {
  explicit StartedKiosk(const nlohmann::ordered_json& config) {
    auto checkin = kiosk::get_checkin_db_connection(config, kiosk::DatabaseTimeLimits{});
    auto store = kiosk::get_store_db_connection(config, kiosk::DatabaseTimeLimits{});
    screen = std::make_unique<KioskUnderTest>(config, kiosk::DatabaseTimeLimits{});
    (*screen)->keep_database_connections(std::move(checkin), std::move(store));
  }
  std::unique_ptr<KioskUnderTest> screen;
};

// --- The processes ------------------------------------------------------------------------

int run_warm_or_idle(WatchedApplication& app, bool idle, int rounds, int latency_ms) {
  Deployment deployment(latency_ms, idle ? std::optional<int>(kPoolExpirySeconds) : std::nullopt);
  StartedKiosk started(deployment.config);
  KioskUnderTest& screen = *started.screen;
  // The keep-alive in the proportions of the quiet spell: a minute's refresh in 15 minutes.
  if (idle) screen->kept_connections->set_interval_ms(kQuietMs / 15);
  BareConnection bare_store(StandinServer::connection_string(deployment.store));
  BareConnection bare_checkin(StandinServer::connection_string(deployment.checkin));
  FloorWindow floor(bare_store, bare_checkin);
  PaintWatch paint(app);
  // One of each first: what the first customer pays is measured by the first mode.
  kiosk_checkin(screen, paint);
  floor_checkin(floor, paint);
  const char* situation = idle ? "idle" : "warm";
  for (int round = 0; round < rounds; ++round) {
    for (int turn = 0; turn < 2; ++turn) {
      const bool kiosk_turn = (turn == 0) == (round % 2 == 0);
      if (idle) QTest::qWait(kQuietMs);
      const bool sampled = kiosk_turn ? print_sample(situation, "kiosk", kiosk_checkin(screen, paint))
                                      : print_sample(situation, "floor", floor_checkin(floor, paint));
      if (!sampled) return 1;
    }
  }
  return 0;
}

int run_first(WatchedApplication& app, bool kiosk_side, int latency_ms) {
  Deployment deployment(latency_ms, std::nullopt);
  PaintWatch paint(app);
  if (kiosk_side) {
    StartedKiosk started(deployment.config);
    if (!print_sample("first", "kiosk", kiosk_checkin(*started.screen, paint))) return 1;
  } else {
    BareConnection bare_store(StandinServer::connection_string(deployment.store));
    BareConnection bare_checkin(StandinServer::connection_string(deployment.checkin));
    FloorWindow floor(bare_store, bare_checkin);
    if (!QTest::qWaitForWindowExposed(&floor)) return 1;
    if (!print_sample("first", "floor", floor_checkin(floor, paint))) return 1;
  }
  return 0;
}

// Runs this program in `mode` and collects its samples: situation/side -> (enter, yes) pairs.
bool collect(const QStringList& arguments, std::map<QString, std::vector<std::pair<double, double>>>& samples) {
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QCoreApplication::applicationFilePath(), arguments);
  if (!child.waitForFinished(600000) || child.exitCode() != 0) {
    std::fprintf(stderr, "%s %s failed\n", qPrintable(QCoreApplication::applicationFilePath()),
                 qPrintable(arguments.join(QLatin1Char(' '))));
    return false;
  }
  for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
    const QList<QByteArray> fields = line.trimmed().split(' ');
    if (fields.size() != 5 || fields[0] != "sample") continue;
    samples[QString::fromUtf8(fields[1] + '/' + fields[2])].emplace_back(fields[3].toDouble(), fields[4].toDouble());
  }
  return true;
}

void report(const std::map<QString, std::vector<std::pair<double, double>>>& samples, const QString& situation,
            const char* heading) {
  const auto kiosk = samples.find(situation + QStringLiteral("/kiosk"));
  const auto floor = samples.find(situation + QStringLiteral("/floor"));
  if (kiosk == samples.end() || floor == samples.end()) return;
  for (int figure = 0; figure < 2; ++figure) {
    std::vector<double> k;
    std::vector<double> f;
    std::vector<double> ratios;
    const std::size_t n = std::min(kiosk->second.size(), floor->second.size());
    for (std::size_t i = 0; i < n; ++i) {
      const double a = figure == 0 ? kiosk->second[i].first : kiosk->second[i].second;
      const double b = figure == 0 ? floor->second[i].first : floor->second[i].second;
      if (a < 0 || b <= 0) continue;
      k.push_back(a);
      f.push_back(b);
      ratios.push_back(a / b);
    }
    std::printf("%-34s %-26s kiosk %7.1f ms  floor %7.1f ms  ratio %.2fx  (median of %zu)\n", heading,
                figure == 0 ? "Enter to confirmation" : "Yes to success box", median(k), median(f), median(ratios),
                ratios.size());
  }
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir home;
  use_private_home(home);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  WatchedApplication app(argc, argv);
  const QStringList arguments = QCoreApplication::arguments();
  const int latency_ms = flag_value(arguments, QStringLiteral("latency-ms"), QStringLiteral("20")).toInt();
  const int rounds = std::max(1, flag_value(arguments, QStringLiteral("rounds"), QStringLiteral("9")).toInt());
  const QString mode = flag_value(arguments, QStringLiteral("mode"), QString());
  if (mode == QLatin1String("warm") || mode == QLatin1String("idle")) {
    return run_warm_or_idle(app, mode == QLatin1String("idle"), rounds, latency_ms);
  }
  if (mode == QLatin1String("first-kiosk") || mode == QLatin1String("first-floor")) {
    return run_first(app, mode == QLatin1String("first-kiosk"), latency_ms);
  }

  const QStringList common = {QStringLiteral("--latency-ms=%1").arg(latency_ms), QStringLiteral("--rounds=%1").arg(rounds)};
  std::map<QString, std::vector<std::pair<double, double>>> samples;
  if (!collect(QStringList{QStringLiteral("--mode=warm")} + common, samples)) return 1;
  for (int round = 0; round < rounds; ++round) {
    const bool kiosk_first = round % 2 == 0;
    for (const bool kiosk_side : {kiosk_first, !kiosk_first}) {
      const QString side = kiosk_side ? QStringLiteral("--mode=first-kiosk") : QStringLiteral("--mode=first-floor");
      if (!collect(QStringList{side} + common, samples)) return 1;
    }
  }
  if (!collect(QStringList{QStringLiteral("--mode=idle")} + common, samples)) return 1;

  std::printf("at %d ms per round trip, pooled, first paint of what the customer waits for:\n", latency_ms);
  report(samples, QStringLiteral("warm"), "warm");
  report(samples, QStringLiteral("first"), "first customer after start-up");
  report(samples, QStringLiteral("idle"), "after the pool's expiry (idle)");
  return 0;
}
