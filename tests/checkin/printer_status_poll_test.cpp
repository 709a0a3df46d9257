#include "checkin/printer_status_poll.h"

#include "receipt/receipt_sending.h"
#include "support/capturing_printer.h"
#include "support/log_capture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace kiosk {
namespace {

using namespace std::chrono_literals;
using testing::CapturingPrinter;
using State = metric::PrinterState;

// Spins the event loop until `done` holds; false when `timeout_ms` passes first.
template <typename Condition>
bool spin_until(Condition done, int timeout_ms = 10000) {
  const QDeadlineTimer deadline(timeout_ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

PrinterStatusPoll::Settings settings_for(const CapturingPrinter& printer, std::chrono::milliseconds interval = 50ms) {
  PrinterStatusPoll::Settings settings;
  settings.host = printer.ip();
  settings.port = printer.port();
  settings.limits.connect_ms = 1000;
  settings.limits.status_ms = 500;
  settings.interval = interval;
  return settings;
}

// Each printer state as the poll finds it, and as the metrics then show it.
TEST(PrinterStatusPoll, FindsEachStateOfThePrinter) {
  struct Case {
    CapturingPrinter::Behaviour behaviour;
    CapturingPrinter::State state;
    State want;
  };
  using B = CapturingPrinter::Behaviour;
  using S = CapturingPrinter::State;
  const Case cases[] = {
      {B::Capture, S::Ready, State::ready},
      {B::Capture, S::PaperNearEnd, State::paper_near_end},
      {B::Capture, S::PaperEnd, State::paper_end},
      {B::Capture, S::CoverOpen, State::cover_open},
      {B::Capture, S::Offline, State::offline},
      {B::Capture, S::Error, State::error},
      {B::Capture, S::Silent, State::unreachable},   // no answer to the status requests
      {B::Capture, S::Garbled, State::unreachable},  // no answer that is one
      {B::Refuse, S::Ready, State::unreachable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(metric::name(c.want));
    CapturingPrinter printer(c.behaviour, 0, c.state);
    KioskMetrics metrics;
    PrinterStatusPoll poll(settings_for(printer, 1h), {}, metrics);
    QSignalSpy asked(&poll, &PrinterStatusPoll::asked);
    ASSERT_TRUE(spin_until([&] { return asked.count() == 1; }));
    EXPECT_EQ(poll.state(), c.want);
    EXPECT_EQ(metrics.values().printer_state, c.want);
  }
}

// The requests go out again and again, but the state they find is logged only when it changes.
TEST(PrinterStatusPoll, LogsEachChangeOnce) {
  auto printer = std::make_unique<CapturingPrinter>(CapturingPrinter::State::PaperNearEnd);
  KioskMetrics metrics;
  testing::LogCapture log;
  PrinterStatusPoll poll(settings_for(*printer), {}, metrics);
  QSignalSpy asked(&poll, &PrinterStatusPoll::asked);
  ASSERT_TRUE(spin_until([&] { return asked.count() >= 3; }));
  EXPECT_EQ(printer->connections().size(), static_cast<std::size_t>(asked.count()));
  for (const auto& connection : printer->connections()) {
    EXPECT_TRUE(connection.bytes.isEmpty());  // status requests only: nothing is printed
    EXPECT_EQ(connection.status_requests, (std::vector<int>{1, 2, 4}));
  }
  printer.reset();  // the printer is switched off
  ASSERT_TRUE(spin_until([&] { return poll.state() == State::unreachable; }));
  const int asked_when_gone = asked.count();
  ASSERT_TRUE(spin_until([&] { return asked.count() >= asked_when_gone + 2; }));
  EXPECT_EQ(log.with_prefix("WARNING - Printer status: paper near end").size(), 1) << log.lines().join('\n').toStdString();
  const QStringList unreachable = log.with_prefix("WARNING - Printer status: unreachable");
  ASSERT_EQ(unreachable.size(), 1) << log.lines().join('\n').toStdString();
  EXPECT_TRUE(unreachable[0].endsWith(", was paper near end")) << unreachable[0].toStdString();
}

// While the kiosk is busy with a customer, or a receipt is on its way, nothing is asked; the
// request goes out once the kiosk is idle again.
TEST(PrinterStatusPoll, AsksOnlyWhileTheKioskIsIdleAndNoReceiptIsSent) {
  CapturingPrinter printer;
  KioskMetrics metrics;
  std::atomic<bool> idle{false};
  PrinterStatusPoll poll(settings_for(printer, 20ms), [&] { return idle.load(); }, metrics);
  QElapsedTimer waited;
  waited.start();
  spin_until([&] { return waited.elapsed() > 300; }, 1000);
  EXPECT_TRUE(printer.connections().empty());
  EXPECT_EQ(poll.state(), State::not_checked);

  {
    // A receipt to a printer that never answers is on its way for a second.
    CapturingPrinter busy(CapturingPrinter::Behaviour::NeverAnswer);
    PrintOptions options;
    options.limits.connect_ms = 1000;
    ReceiptSending sending(busy.ip(), busy.port(), {QByteArray("receipt")}, options);
    idle = true;
    waited.restart();
    spin_until([&] { return waited.elapsed() > 300; }, 1000);
    EXPECT_TRUE(printer.connections().empty());
    sending.wait();
  }
  QSignalSpy asked(&poll, &PrinterStatusPoll::asked);
  ASSERT_TRUE(spin_until([&] { return asked.count() >= 1; }));
  EXPECT_EQ(poll.state(), State::ready);
}

// A printer that does not answer keeps the request waiting up to the connect limit; the screen's
// thread meanwhile goes on with its events.
TEST(PrinterStatusPoll, AWaitingRequestDoesNotHoldUpTheScreen) {
  CapturingPrinter printer(CapturingPrinter::Behaviour::NeverAnswer);
  KioskMetrics metrics;
  PrinterStatusPoll poll(settings_for(printer, 1h), {}, metrics);
  QSignalSpy asked(&poll, &PrinterStatusPoll::asked);
  int ticks = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
  tick.start(10);
  ASSERT_TRUE(spin_until([&] { return asked.count() == 1; }));
  EXPECT_GT(ticks, 10);  // the connect limit is 1000 ms; the screen's timer kept firing
  EXPECT_EQ(poll.state(), State::unreachable);
}

TEST(PrinterStatusPoll, ReadsItsIntervalFromThePrinterSection) {
  struct Case {
    const char* config;
    long long seconds;
    bool unusable;
  };
  const Case cases[] = {
      {R"({})", 300, false},
      {R"({"printer": {"ip": "10.0.0.5"}})", 300, false},
      {R"({"printer": {"status_poll_s": null}})", 300, false},
      {R"({"printer": {"status_poll_s": 0}})", 0, false},
      {R"({"printer": {"status_poll_s": 60}})", 60, false},
      {R"({"printer": {"status_poll_s": 86400}})", 86400, false},
      {R"({"printer": {"status_poll_s": 86401}})", 300, true},
      {R"({"printer": {"status_poll_s": -5}})", 300, true},
      {R"({"printer": {"status_poll_s": 2.5}})", 300, true},
      {R"({"printer": {"status_poll_s": "60"}})", 300, true},
      {R"({"printer": {"status_poll_s": 99999999999999999999}})", 300, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    bool unusable = false;
    EXPECT_EQ(status_poll_interval(nlohmann::ordered_json::parse(c.config), &unusable).count(), c.seconds);
    EXPECT_EQ(unusable, c.unusable);
  }
}

// Nothing to ask: no poll at all, and the printer stays "not checked".
TEST(PrinterStatusPoll, IsNotMadeWithoutAPrinterThatCanAnswer) {
  struct Case {
    const char* config;
    const char* ip;
    QVariant port;
    bool made;
  };
  const Case cases[] = {
      {R"({"printer": {}})", "192.0.2.1", 9100, true},
      {R"({"printer": {"status_poll_s": 0}})", "192.0.2.1", 9100, false},
      {R"({"printer": {"status_check": false}})", "192.0.2.1", 9100, false},
      {R"({"printer": {"status_check": "yes"}})", "192.0.2.1", 9100, false},
      {R"({"printer": {}})", "virtual", 9100, false},
      {R"({"printer": {}})", "printer.local", 9100, false},
      {R"({"printer": {}})", "192.0.2.1", 0, false},
      {R"({"printer": {}})", "192.0.2.1", QStringLiteral("abc"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.config) + " " + c.ip);
    const auto config = nlohmann::ordered_json::parse(c.config);
    KioskMetrics metrics;
    const std::unique_ptr<PrinterStatusPoll> poll =
        make_printer_status_poll(config, read_printer_target(config, QString::fromLatin1(c.ip), c.port),
                                 [] { return false; }, metrics);
    EXPECT_EQ(poll != nullptr, c.made);
    EXPECT_EQ(metrics.values().printer_state, State::not_checked);
  }
  testing::LogCapture log;
  KioskMetrics metrics;
  const auto config = nlohmann::ordered_json::parse(R"({"printer": {"status_poll_s": "often"}})");
  EXPECT_NE(make_printer_status_poll(config, read_printer_target(config, QStringLiteral("192.0.2.1"), 9100),
                                     [] { return false; }, metrics),
            nullptr);
  EXPECT_EQ(log.lines(), QStringList{"WARNING - 'status_poll_s' in 'printer' is not a whole number from 0 to 86400; "
                                     "300 s is used"});
}

}  // namespace
}  // namespace kiosk
