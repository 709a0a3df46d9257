// The kiosk's metrics from the outside: customers' visits through the real screen, the SQL
// Server stand-in and a printer whose paper is running out, read from the metrics endpoint as a
// scraper reads them, and through a real Prometheus server where one is installed.
#include "e2e/kiosk_end_to_end.h"
#include "shell/kiosk_metrics.h"
#include "shell/metrics_endpoint.h"
#include "support/metrics_scrape.h"
#include "support/prometheus_server.h"

#include <QHostAddress>
#include <QLineEdit>
#include <QRegularExpression>

namespace kiosk::testing {
namespace {

using metric::CheckinOutcome;

// One entry of the metrics' values, named by its label.
template <typename Array, typename Enum>
auto at(const Array& values, Enum index) {
  return values.at(static_cast<std::size_t>(index));
}

class KioskMetricsEndToEnd : public KioskEndToEnd {
 protected:
  KioskMetricsEndToEnd() : KioskEndToEnd({}, CapturingPrinter::State::PaperNearEnd) {}
  void SetUp() override { ASSERT_EQ(endpoint.listen({QHostAddress(QHostAddress::LocalHost), 0}), QString()); }

  // The kiosk's metrics are the process's: each count below is what this test added.
  std::uint64_t visits(CheckinOutcome outcome) const {
    return at(process_metrics().values().checkins, outcome) - at(before.checkins, outcome);
  }
  std::uint64_t lookups(metric::LookupPath path, metric::LookupResult result) const {
    return at(at(process_metrics().values().lookups, path), result) - at(at(before.lookups, path), result);
  }
  std::uint64_t steps(metric::Step step) const {
    return at(process_metrics().values().steps, step).count - at(before.steps, step).count;
  }
  std::uint64_t receipts(metric::ReceiptWhere where) const {
    return at(process_metrics().values().receipts, where) - at(before.receipts, where);
  }
  const KioskMetrics::Values before = process_metrics().values();
  QByteArray scrape() const {
    const HttpAnswer answer = http_get(endpoint.port());
    EXPECT_EQ(answer.status, 200);
    return answer.body;
  }

  MetricsEndpoint endpoint{[] { return process_metrics().exposition(); }};
};

// Each visit counts once, by how it ended, and each look-up by its way and result.
TEST_F(KioskMetricsEndToEnd, EachVisitCountsOnceByHowItEnded) {
  QString message;
  // Found and checked in.
  answer_confirmation_yes();
  answer_success(&message);
  scan("1-1001");
  // Nobody with that number.
  answer_error(&message);
  scan("1-9999");
  // Found, and No at the confirmation.
  answerer.expect("Confirm Customer Information", ModalAnswerer::press_escape());
  answer_error(&message);
  scan("1-1001");
  // Not found by date of birth and phone, then registered as a new customer.
  answerer.expect("Enter Phone Number", type_on_keypad("0000"));
  answerer.expect("New Customer?", ModalAnswerer::click_button("No"));
  answerer.expect("Enter Address Number", type_on_keypad("999"));
  answer_error(&message);
  scan("01021990");
  // The same, found by the address number at last.
  answerer.expect("Enter Phone Number", type_on_keypad("0000"));
  answerer.expect("New Customer?", ModalAnswerer::click_button("No"));
  answerer.expect("Enter Address Number", type_on_keypad("123"));
  answer_confirmation_yes();
  answer_success(&message);
  scan("01021990");

  // Not found, and registered as a new customer.
  answerer.expect("Enter Phone Number", type_on_keypad("0000"));
  answerer.expect("New Customer?", ModalAnswerer::click_button("Yes"));
  answerer.expect("New Customer Information", [](QWidget* window) {
    find_field(window, "First Name")->setText("JO");
    find_field(window, "Last Name")->setText("NEW");
    find_field(window, "Phone Number")->setText("5550101234");
    ModalAnswerer::click_button("OK")(window);
  });
  answer_success(&message);
  scan("01021990");

  EXPECT_EQ(visits(CheckinOutcome::checked_in), 2u);
  EXPECT_EQ(visits(CheckinOutcome::not_found), 2u);
  EXPECT_EQ(visits(CheckinOutcome::cancelled), 1u);
  EXPECT_EQ(visits(CheckinOutcome::new_customer), 1u);
  EXPECT_EQ(visits(CheckinOutcome::failed), 0u);
  EXPECT_EQ(lookups(metric::LookupPath::barcode, metric::LookupResult::found), 2u);
  EXPECT_EQ(lookups(metric::LookupPath::barcode, metric::LookupResult::not_found), 1u);
  EXPECT_EQ(lookups(metric::LookupPath::date_of_birth, metric::LookupResult::not_found), 3u);
  EXPECT_EQ(lookups(metric::LookupPath::address, metric::LookupResult::not_found), 1u);
  EXPECT_EQ(lookups(metric::LookupPath::address, metric::LookupResult::found), 1u);

  EXPECT_EQ(steps(metric::Step::lookup), 8u);
  EXPECT_EQ(steps(metric::Step::counts), 3u);
  EXPECT_EQ(steps(metric::Step::record), 3u);
  EXPECT_EQ(steps(metric::Step::print), 3u);
  EXPECT_EQ(receipts(metric::ReceiptWhere::printer), 3u);
  EXPECT_EQ(receipts(metric::ReceiptWhere::screen), 0u);
  const KioskMetrics::Values values = process_metrics().values();
  EXPECT_EQ(values.printer_state, metric::PrinterState::paper_near_end);
  EXPECT_TRUE(at(values.database_up, metric::Database::store));
  EXPECT_TRUE(at(values.database_up, metric::Database::checkin));
  EXPECT_GT(values.last_checkin_seconds, values.start_time_seconds - 1);
}

// Twins matching the date of birth and the phone digits are no "found": the look-up counts as
// several, whether the first name then tells them apart or the customer is sent to the staff.
TEST_F(KioskMetricsEndToEnd, SeveralCustomersCountAsSeveralNotAsFound) {
  add_twins();
  const auto first_name = [](QStringList keys) {
    return [keys](QWidget* window) {
      click_keys(window, keys);
      ModalAnswerer::click_button("OK")(window);
    };
  };
  QString message;
  answerer.expect("Enter Phone Number", type_on_keypad("4444"));
  answerer.expect("Enter First Name", first_name({"A", "N", "A"}));
  answer_confirmation_yes();
  answer_success(&message);
  scan("04042001");
  answerer.expect("Enter Phone Number", type_on_keypad("4444"));
  answerer.expect("Enter First Name", first_name({"M", "A", "X"}));
  answer_error(&message);
  scan("04042001");

  EXPECT_EQ(lookups(metric::LookupPath::date_of_birth, metric::LookupResult::several), 2u);
  EXPECT_EQ(lookups(metric::LookupPath::date_of_birth, metric::LookupResult::found), 0u);
  EXPECT_EQ(visits(CheckinOutcome::checked_in), 1u);
  EXPECT_EQ(visits(CheckinOutcome::cancelled), 1u);
  EXPECT_EQ(checkins().size(), 1u);
}

// A scrape while a customer is in the middle of a check-in (its success box up, the receipt on
// its way) is answered at once; and nothing a customer is or typed reaches any metric.
TEST_F(KioskMetricsEndToEnd, AScrapeDuringACheckInShowsNothingPersonal) {
  QByteArray during;
  answer_confirmation_yes();
  answerer.expect("Success", [&](QWidget* window) {
    during = scrape();
    ModalAnswerer::accept()(window);
  });
  scan("1-1001");
  EXPECT_EQ(sample_value(during, R"(kiosk_lookups_total{path="barcode",result="found"})"),
            at(at(before.lookups, metric::LookupPath::barcode), metric::LookupResult::found) + 1);
  // A customer not found by date of birth, phone digits and house number.
  QString not_found;
  answerer.expect("Enter Phone Number", type_on_keypad("4321"));
  answerer.expect("New Customer?", ModalAnswerer::click_button("No"));
  answerer.expect("Enter Address Number", type_on_keypad("8642"));
  answer_error(&not_found);
  scan("07041985");

  const QByteArray after = scrape();
  ASSERT_EQ(checkins().size(), 1u);
  for (const QByteArray& exposition : {during, after}) {
    // Names, help texts and labels are searched as text; a sample's value is a number that may hold
    // any digits (a start time, a sum of seconds), so it is compared whole instead.
    QByteArray text;
    QList<QByteArray> sample_values;
    for (const QByteArray& line : exposition.split('\n')) {
      const qsizetype value_at = line.lastIndexOf(' ');
      if (line.startsWith('#') || value_at < 0) {
        text += line + '\n';
      } else {
        text += line.left(value_at) + '\n';
        sample_values.append(line.mid(value_at + 1));
      }
    }
    for (const char* personal : {"JANE", "DOE", "1990", "01/02", "07041985", "07/04", "1985", "555", "4321", "8642", "Main St"}) {
      EXPECT_FALSE(text.contains(personal)) << personal;
    }
    for (const char* personal : {"1001", "07041985", "5550101234", "4321", "8642", "1985"}) {
      EXPECT_FALSE(sample_values.contains(QByteArray(personal))) << personal;
    }
    // Label values are the fixed names only: no patient number among them either.
    const QRegularExpression label(QStringLiteral(R"re(="([^"]*)")re"));
    for (auto it = label.globalMatch(QString::fromUtf8(exposition)); it.hasNext();) {
      const QString value = it.next().captured(1);
      EXPECT_FALSE(value.contains(QStringLiteral("1001"))) << value.toStdString();
      EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^[a-z_]*$|^[0-9.]+$|^\+Inf$)")).match(value).hasMatch() ||
                  value == QStringLiteral("1.0"))
          << value.toStdString();
    }
  }
}

// Store IT's view: a real Prometheus server scrapes the kiosk every second while a customer
// checks in on a printer whose paper is near its end, and gives the values back through its
// query API.
TEST_F(KioskMetricsEndToEnd, PrometheusReadsACheckInOnAPrinterRunningOutOfPaper) {
#ifdef Q_OS_WIN
  GTEST_SKIP() << "Prometheus is a Linux program; the Linux suite runs this test";
#endif
  if (PrometheusServer::program().isEmpty()) GTEST_SKIP() << "prometheus is not installed (scripts/deps installs it)";
  PrometheusServer prometheus(endpoint.port(), QStringLiteral("1"));
  ASSERT_TRUE(prometheus.ready()) << prometheus.output().toStdString();
  ASSERT_EQ(prometheus.wait_for(QStringLiteral(R"(up{job="kiosk",store="1"})"), 1), 1) << prometheus.output().toStdString();

  QString success;
  answer_confirmation_yes();
  answer_success(&success);
  scan("1-1001");
  ASSERT_EQ(checkins().size(), 1u);

  struct Case {
    const char* query;
    double want;
  };
  const Case cases[] = {
      {R"(kiosk_checkins_total{store="1",outcome="checked_in"})", double(at(before.checkins, CheckinOutcome::checked_in) + 1)},
      {R"(kiosk_checkins_total{store="1",outcome="failed"})", double(at(before.checkins, CheckinOutcome::failed))},
      {R"(kiosk_lookups_total{store="1",path="barcode",result="found"})",
       double(at(at(before.lookups, metric::LookupPath::barcode), metric::LookupResult::found) + 1)},
      {R"(kiosk_printer_state{store="1",state="paper_near_end"})", 1},
      {R"(kiosk_printer_state{store="1",state="ready"})", 0},
      {R"(kiosk_receipts_total{store="1",where="printer"})", double(at(before.receipts, metric::ReceiptWhere::printer) + 1)},
      {R"(kiosk_step_duration_seconds_count{store="1",step="print"})", double(at(before.steps, metric::Step::print).count + 1)},
      {R"(kiosk_step_duration_seconds_count{store="1",step="record"})", double(at(before.steps, metric::Step::record).count + 1)},
      {R"(kiosk_database_up{store="1",database="checkin"})", 1},
      {R"(kiosk_last_checkin_timestamp_seconds{store="1"} > bool 0)", 1},
      {R"(count(kiosk_printer_state{store="1"} == 1))", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(prometheus.wait_for(QString::fromLatin1(c.query), c.want), c.want);
  }
}

}  // namespace
}  // namespace kiosk::testing
