/*
 * Records events on a KioskMetrics object and checks the text that exposition() renders, which is
 * the tests' only view of what was counted. Each test builds its own object, so no counts carry
 * over from one to the next. Single series are mostly read through value(), which renders the text
 * anew on each call and so sees everything recorded before it. The later tests look at the text as
 * a whole: its lines, its label values, and how it holds up while other threads record.
 */
#include "shell/kiosk_metrics.h"

#include "support/metrics_scrape.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace kiosk {
namespace {

using namespace std::chrono_literals;
using testing::sample_value;

QByteArray exposition_of(const KioskMetrics& metrics) { return QByteArray::fromStdString(metrics.exposition()); }

// `series` is the name with its labels, spelled as in the exposition. A missing series fails the
// test without ending it, and the caller gets -1, which no expectation here wants. ASSERT_TRUE
// would not compile, since it returns nothing from a function that must return a double.
double value(const KioskMetrics& metrics, const char* series) {
  const std::optional<double> found = sample_value(exposition_of(metrics), series);
  EXPECT_TRUE(found.has_value()) << series;
  return found.value_or(-1);
}

// Every metric a fresh kiosk reports, at its starting value, so that a dashboard and a rate()
// see each series from the first scrape on.
TEST(KioskMetrics, EverySeriesIsThereFromTheStart) {
  const KioskMetrics metrics;
  struct Case {
    const char* series;
    double want;
  };
  // Two series start at 1. The printer counts as not_checked until a state is set, and the build
  // info carries its information in the label, so its value is 1 even before set_build_info is
  // called.
  const Case cases[] = {
      {"kiosk_checkins_total{outcome=\"checked_in\"}", 0},
      {"kiosk_checkins_total{outcome=\"failed\"}", 0},
      {"kiosk_lookups_total{path=\"date_of_birth\",result=\"several\"}", 0},
      {"kiosk_lookups_total{path=\"address\",result=\"unavailable\"}", 0},
      {"kiosk_step_duration_seconds_bucket{step=\"print\",le=\"+Inf\"}", 0},
      {"kiosk_step_duration_seconds_count{step=\"counts\"}", 0},
      {"kiosk_database_up{database=\"store\"}", 0},
      {"kiosk_database_up{database=\"checkin\"}", 0},
      {"kiosk_printer_state{state=\"not_checked\"}", 1},
      {"kiosk_printer_state{state=\"ready\"}", 0},
      {"kiosk_receipts_total{where=\"screen\"}", 0},
      {"kiosk_walk_away_resets_total", 0},
      {"kiosk_out_of_service", 0},
      {"kiosk_last_checkin_timestamp_seconds", 0},
      {"kiosk_update_checks_total{result=\"failed\"}", 0},
      {"kiosk_build_info{version=\"\"}", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.series);
    EXPECT_EQ(value(metrics, c.series), c.want);
  }
  const double start = value(metrics, "kiosk_start_time_seconds");
  // The fraction of the second has to stay. With a start of 100.7 and a present of 100.9, whole
  // seconds would give 100 and the first check below would fail.
  const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  EXPECT_LE(start, now);
  EXPECT_GT(start, now - 60);
}

TEST(KioskMetrics, CountsWhatIsRecorded) {
  KioskMetrics metrics;
  // A fixed time is passed in, so the timestamp can be compared exactly.
  const auto when = std::chrono::system_clock::time_point(1'766'000'000s);
  metrics.count_checkin(metric::CheckinOutcome::checked_in, when);
  metrics.count_checkin(metric::CheckinOutcome::cancelled, when + 60s);  // not a check-in: the time stays
  metrics.count_checkin(metric::CheckinOutcome::new_customer, when + 30s);
  metrics.count_lookup(metric::LookupPath::pickup_code, metric::LookupResult::not_found);
  metrics.count_lookup(metric::LookupPath::pickup_code, metric::LookupResult::not_found);
  metrics.set_database_up(metric::Database::checkin, true);
  metrics.count_receipt(metric::ReceiptWhere::printer);
  metrics.count_walk_away_reset();
  metrics.set_out_of_service(true);
  metrics.count_update_check(metric::UpdateCheck::newer_available);

  EXPECT_EQ(value(metrics, "kiosk_checkins_total{outcome=\"checked_in\"}"), 1);
  EXPECT_EQ(value(metrics, "kiosk_checkins_total{outcome=\"new_customer\"}"), 1);
  EXPECT_EQ(value(metrics, "kiosk_checkins_total{outcome=\"cancelled\"}"), 1);
  // The new customer's time, 1'766'000'000 + 30. The cancelled visit came with a later one, +60 s,
  // which must not show here although the visit is counted under its own outcome.
  EXPECT_EQ(value(metrics, "kiosk_last_checkin_timestamp_seconds"), 1'766'000'030);
  EXPECT_EQ(value(metrics, "kiosk_lookups_total{path=\"pickup_code\",result=\"not_found\"}"), 2);
  // Same result, other path: each pair of labels has its own counter.
  EXPECT_EQ(value(metrics, "kiosk_lookups_total{path=\"barcode\",result=\"not_found\"}"), 0);
  EXPECT_EQ(value(metrics, "kiosk_database_up{database=\"checkin\"}"), 1);
  EXPECT_EQ(value(metrics, "kiosk_database_up{database=\"store\"}"), 0);
  EXPECT_EQ(value(metrics, "kiosk_receipts_total{where=\"printer\"}"), 1);
  EXPECT_EQ(value(metrics, "kiosk_walk_away_resets_total"), 1);
  EXPECT_EQ(value(metrics, "kiosk_out_of_service"), 1);
  EXPECT_EQ(value(metrics, "kiosk_update_checks_total{result=\"newer_available\"}"), 1);
}

TEST(KioskMetrics, ThePrinterStateIsOneHot) {
  KioskMetrics metrics;
  metrics.set_printer_state(metric::PrinterState::paper_near_end);
  // Setting a state must also clear the one before it, here paper_near_end.
  metrics.set_printer_state(metric::PrinterState::unreachable);
  const QByteArray text = exposition_of(metrics);
  int ones = 0;
  for (const char* state : {"ready", "paper_near_end", "paper_end", "cover_open", "offline", "error", "unreachable",
                            "not_checked"}) {
    // All states are looked up in one rendering. A missing one becomes -1, which fails the next
    // check and is not counted as a one.
    const double v = sample_value(text, QByteArray("kiosk_printer_state{state=\"") + state + "\"}").value_or(-1);
    EXPECT_TRUE(v == 0 || v == 1) << state;
    ones += v == 1 ? 1 : 0;
  }
  EXPECT_EQ(ones, 1);
  EXPECT_EQ(sample_value(text, "kiosk_printer_state{state=\"unreachable\"}"), 1);
}

TEST(KioskMetrics, TheStepHistogramIsCumulative) {
  KioskMetrics metrics;
  metrics.observe_step(metric::Step::record, 10ms);
  metrics.observe_step(metric::Step::record, 300ms);
  metrics.observe_step(metric::Step::record, 25ms);   // on a bound: inside that bucket
  metrics.observe_step(metric::Step::record, 100s);   // past the last bound: +Inf only
  metrics.observe_step(metric::Step::record, -1s);    // a clock step back counts as 0
  struct Case {
    const char* le;
    double want;
  };
  // Each bucket also holds everything below it. 10 ms, 25 ms and the negative time taken as 0 make
  // 3 at 0.025; 300 ms joins at 0.5, making 4; 100 s appears only in +Inf, making 5.
  const Case cases[] = {{"0.025", 3}, {"0.05", 3}, {"0.25", 3}, {"0.5", 4}, {"30", 4}, {"+Inf", 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.le);
    EXPECT_EQ(value(metrics, (QByteArray("kiosk_step_duration_seconds_bucket{step=\"record\",le=\"") + c.le + "\"}")
                                 .constData()),
              c.want);
  }
  EXPECT_EQ(value(metrics, "kiosk_step_duration_seconds_count{step=\"record\"}"), 5);
  // 0.010 + 0.300 + 0.025 + 100 + 0. Had the -1 s been added as it is, the sum would be 99.335.
  // The tolerance is for rounding in binary fractions.
  EXPECT_NEAR(value(metrics, "kiosk_step_duration_seconds_sum{step=\"record\"}"), 100.335, 1e-9);
  EXPECT_EQ(value(metrics, "kiosk_step_duration_seconds_count{step=\"lookup\"}"), 0);
}

TEST(KioskMetrics, TheVersionLabelIsBoundedAndEscaped) {
  struct Case {
    QString version;
    QByteArray want;
  };
  // Quotes and backslashes gain a backslash, line feeds, carriage returns and tabs are dropped,
  // 100 characters are cut to 64, and letters beyond ASCII stay as UTF-8.
  const Case cases[] = {
      {QStringLiteral("2.1.0"), R"(kiosk_build_info{version="2.1.0"} 1)"},
      {QStringLiteral("a\"b\\c"), R"(kiosk_build_info{version="a\"b\\c"} 1)"},
      {QStringLiteral("1.0\n# TYPE x counter\r\t"), R"(kiosk_build_info{version="1.0# TYPE x counter"} 1)"},
      {QString(100, QLatin1Char('9')), "kiosk_build_info{version=\"" + QByteArray(64, '9') + "\"} 1"},
      {QStringLiteral("版本 1"), "kiosk_build_info{version=\"" + QStringLiteral("版本 1").toUtf8() + "\"} 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version.toStdString());
    KioskMetrics metrics;
    metrics.set_build_info(c.version);
    // Whole lines are compared, so a line feed left in the version would split its line and
    // nothing would match.
    EXPECT_TRUE(exposition_of(metrics).split('\n').contains(c.want)) << metrics.exposition();
  }
}

// Many threads record while another reads the exposition; nothing is lost.
TEST(KioskMetrics, RecordingFromSeveralThreadsLosesNothing) {
  KioskMetrics metrics;
  constexpr int kThreads = 4;
  constexpr int kEach = 5000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kEach; ++i) {
        // All threads use the same two series, so they compete for the same counters.
        metrics.count_lookup(metric::LookupPath::barcode, metric::LookupResult::found);
        metrics.observe_step(metric::Step::lookup, 1ms);
      }
    });
  }
  for (int i = 0; i < 200; ++i) (void)metrics.exposition();
  // The totals are exact only once every thread has ended. Destroying a thread that was not joined
  // would also terminate the program.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(value(metrics, "kiosk_lookups_total{path=\"barcode\",result=\"found\"}"), kThreads * kEach);
  EXPECT_EQ(value(metrics, "kiosk_step_duration_seconds_count{step=\"lookup\"}"), kThreads * kEach);
}

// Prometheus's own linter reads the exposition as a scrape would and finds nothing to fault.
TEST(KioskMetrics, PromtoolFindsTheExpositionClean) {
#ifdef Q_OS_WIN
  GTEST_SKIP() << "promtool is a Linux program; the Linux suite runs this check";
#endif
  if (testing::promtool_program().isEmpty()) GTEST_SKIP() << "promtool is not installed (Debian's prometheus package)";
  KioskMetrics metrics;
  metrics.set_build_info(QStringLiteral("1.0 \"beta\""));
  metrics.count_checkin(metric::CheckinOutcome::checked_in);
  metrics.observe_step(metric::Step::print, 1500ms);
  metrics.set_printer_state(metric::PrinterState::paper_near_end);
  QString output;
  EXPECT_EQ(testing::run_promtool({QStringLiteral("check"), QStringLiteral("metrics")}, exposition_of(metrics), &output),
            0)
      << output.toStdString();
  EXPECT_TRUE(output.trimmed().isEmpty()) << output.toStdString();  // no lint remark either
}

// Each line is a comment or NAME{LABELS} VALUE with a label set that names no one: label values
// are only the fixed names (the version aside, which comes from the configuration).
TEST(KioskMetrics, EveryLabelValueIsAFixedName) {
  KioskMetrics metrics;
  metrics.set_build_info(QStringLiteral("1.0"));
  // One set serves all labels, so a new outcome, state or bucket bound must be added here too.
  // "1.0" is the version set above.
  const QSet<QString> allowed = {
      "checked_in", "new_customer", "cancelled", "not_found", "unavailable", "failed", "barcode", "pickup_code",
      "date_of_birth", "address", "found", "several", "lookup", "counts", "record", "print", "store", "checkin",
      "ready", "paper_near_end", "paper_end", "cover_open", "offline", "error", "unreachable", "not_checked", "printer", "screen",
      "up_to_date", "newer_available", "1.0", "0.025", "0.05", "0.1", "0.25", "0.5", "1", "2.5", "5", "10", "20",
      "30", "+Inf"};
  // Group 3 is the text between the braces, empty for a series without labels such as
  // kiosk_out_of_service.
  const QRegularExpression sample(QStringLiteral(R"(^([a-z_]+)(\{(.*)\})? (\S+)$)"));
  // A value ends at the first quote, so this fits only values without an escaped one. The `re`
  // delimiter is needed because the pattern itself contains a parenthesis followed by a quote.
  const QRegularExpression pair(QStringLiteral(R"re(([a-z_]+)="([^"]*)")re"));
  for (const QString& line : QString::fromStdString(metrics.exposition()).split(u'\n', Qt::SkipEmptyParts)) {
    if (line.startsWith(u'#')) continue;
    const QRegularExpressionMatch match = sample.match(line);
    // Must end the test: a failed match has empty captures, so the loop below would check nothing.
    ASSERT_TRUE(match.hasMatch()) << line.toStdString();
    for (auto it = pair.globalMatch(match.captured(3)); it.hasNext();) {
      const QString label_value = it.next().captured(2);
      EXPECT_TRUE(allowed.contains(label_value)) << line.toStdString();
    }
  }
}

}  // namespace
}  // namespace kiosk
