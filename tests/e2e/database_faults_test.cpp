// A slow or failing database, through the real screen and the stand-in, with short time limits
// (1 s to log in, 1 s per statement): a login slower than its limit on each connection of a
// check-in, a lookup that fails or times out on each path, the counter's lock held by another
// connection, the insert timing out. Each ends in its designed message within its limit plus
// 1 s, with no duplicate customer, no half-written record and every connection closed; and the
// "One moment, please…" indicator covers every step that waits, while input is ignored.
#include "e2e/kiosk_end_to_end.h"

#include "checkin/sql_statements.h"
#include "odbc/odbc.h"
#include "screen/wait_indicator.h"
#include "support/printed_receipt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace kiosk::testing {
namespace {

constexpr int kLimitMs = 1000;
constexpr int kSlackMs = 1000;
constexpr int kFarBeyondMs = 30000;  // a delay no limit waits for
const QString kUnavailable =
    QStringLiteral("We can't reach the pharmacy records right now. Please see the pharmacy staff.");

class DatabaseFaults : public KioskEndToEnd {
 protected:
  DatabaseFaults() : KioskEndToEnd(DatabaseTimeLimits{1, 1}) {}

  // Answers a message box with this title, recording its text and the time since `clock` was
  // started.
  void answer_timed(const QString& title, QString* text, qint64* elapsed_ms) {
    answerer.expect(title, [this, text, elapsed_ms](QWidget* window) {
      *elapsed_ms = clock.elapsed();
      record_text_and_accept(text)(window);
    });
  }
  // Clicks Yes in the confirmation dialog and starts the clock.
  void answer_confirmation_yes_and_start_clock() {
    answerer.expect("Confirm Customer Information", [this](QWidget* window) {
      clock.start();
      ModalAnswerer::click_button("Yes")(window);
    });
  }
  // Types `text` on the dialog's keypad, starts the clock and presses OK.
  ModalAnswerer::Action type_and_start_clock(const QString& text) {
    return [this, text](QWidget* window) {
      QStringList keys;
      for (QChar c : text) keys << QString(c);
      click_keys(window, keys);
      clock.start();
      ModalAnswerer::click_button("OK")(window);
    };
  }
  // Every connection this test opened was closed again, by the driver's own count.
  void expect_connections_balanced() const {
    EXPECT_EQ(server.events("connect").size(), server.events("disconnect").size());
    EXPECT_EQ(server.open_connections(), 0);
  }
  QVariant counter() const {
    return server.query_value(checkin_db, "SELECT checkin_count FROM pt_checkin_meta WHERE store_id = '1'");
  }

  QElapsedTimer clock;
};

// --- A login slower than its limit, on each connection a check-in makes ----------------------

struct SlowLogin {
  const char* label;
  bool store;      // the store database, else the check-in database
  int pass_first;  // connects to that database that go through first (the lookup is one)
  const char* title;
  const char* message;
  bool recorded;
  QVariant number;          // of the record (invalid: NULL)
  QVariant counter_after;   // the store's counter row (invalid: none)
  const char* receipt_line;  // a line the printed receipt holds; nullptr: no receipt
};

class SlowLoginOnACheckinConnection : public DatabaseFaults, public ::testing::WithParamInterface<SlowLogin> {};

TEST_P(SlowLoginOnACheckinConnection, EndsInItsDesignedOutcome) {
  const SlowLogin& c = GetParam();
  server.add_delay(c.store ? own_store : checkin_db, "CONNECT", kFarBeyondMs, 1, c.pass_first);
  QString message;
  qint64 elapsed_ms = 0;
  answer_confirmation_yes_and_start_clock();
  answer_timed(QString::fromUtf8(c.title), &message, &elapsed_ms);
  scan("1-1001");

  EXPECT_EQ(message, QString::fromUtf8(c.message));
  EXPECT_LT(elapsed_ms, kLimitMs + kSlackMs);
  EXPECT_EQ(server.events("connect_failed").size(), 1u);
  EXPECT_EQ(server.events("connect_failed").front().value("sqlstate").toString(), "HYT00");
  const std::vector<CheckinRow> rows = checkins();
  ASSERT_EQ(rows.size(), c.recorded ? 1u : 0u);
  if (c.recorded) {
    EXPECT_EQ(rows[0].patient_no, 1001);
    EXPECT_EQ(rows[0].checkin_count, c.number);
  }
  EXPECT_EQ(counter(), c.counter_after);
  if (c.receipt_line) {
    EXPECT_TRUE(prints_lines(only_receipt(), {QString::fromUtf8(c.receipt_line)}));
  } else {
    EXPECT_TRUE(printer.connections().empty());
  }
  expect_connections_balanced();
}

INSTANTIATE_TEST_SUITE_P(
    EachConnection, SlowLoginOnACheckinConnection,
    ::testing::Values(
        // The counts go on as zeros; the customer is checked in.
        SlowLogin{"claims", true, 1, "Success", "Customer checked in: JANE DOE\nYour check-in number is 2.\n"
            "Please have a seat; the pharmacy team will call your number.",
                  true, 2, 2,
                  "No prescriptions are waiting for you right now."},
        // No count of new prescriptions: "None" on the receipt.
        SlowLogin{"new_prescriptions", true, 2, "Success", "Customer checked in: JANE DOE\nYour check-in number is 2.\n"
            "Please have a seat; the pharmacy team will call your number.",
                  true, 2, 2,
                  "We could not check for new prescriptions from your doctor. Please ask at the counter."},
        // No record connection (the number and the record share it): nothing written, the counter
        // untouched.
        SlowLogin{"record", false, 0, "Error",
                  "We could not finish your check-in. Please try again, or see the pharmacy staff.", false, QVariant(),
                  QVariant(), nullptr}),
    [](const ::testing::TestParamInfo<SlowLogin>& info) { return std::string(info.param.label); });

// --- A lookup that fails or times out, on each path --------------------------------------------

enum class Failure { link_lost, timed_out };
enum class Path { barcode, pickup_code, pickup_code_repeated, dob_phone, dob_address };

class FailingLookup : public DatabaseFaults, public ::testing::WithParamInterface<std::tuple<Path, Failure>> {
 protected:
  // Makes the lookups of the own store fail after `pass_first` of them went through.
  void fail_lookups(Failure failure, int pass_first) {
    if (failure == Failure::timed_out) {
      server.add_delay(own_store, "FROM PATIENT", kFarBeyondMs, -1, pass_first);
      return;
    }
    if (pass_first > 0) server.add_delay(own_store, "FROM PATIENT", 0, pass_first);
    server.add_fault(own_store, "FROM PATIENT", "08S01", "Communication link failure");
  }
};

TEST_P(FailingLookup, ShowsTheUnavailableMessageAndNeverTheNotFoundBranches) {
  const auto [path, failure] = GetParam();
  QString message;
  qint64 elapsed_ms = 0;
  switch (path) {
    case Path::barcode:
      fail_lookups(failure, 0);
      answer_timed("Error", &message, &elapsed_ms);
      clock.start();
      scan("1-1001");
      break;
    case Path::pickup_code:
      fail_lookups(failure, 0);
      answerer.expect("Enter Birth Year", type_and_start_clock("1990"));
      answer_timed("Error", &message, &elapsed_ms);
      scan("1001");
      break;
    case Path::pickup_code_repeated:
      // The wrong year finds nobody; the repeated lookup after the address number fails.
      fail_lookups(failure, 1);
      answerer.expect("Enter Birth Year", type_on_keypad("1991"));
      answerer.expect("Enter Address Number", type_and_start_clock("123"));
      answer_timed("Error", &message, &elapsed_ms);
      scan("1001");
      break;
    case Path::dob_phone:
      fail_lookups(failure, 0);
      answerer.expect("Enter Phone Number", type_and_start_clock("1234"));
      answer_timed("Error", &message, &elapsed_ms);
      scan("01021990");
      break;
    case Path::dob_address:
      // Unknown phone digits, No to the question; the address lookup fails.
      fail_lookups(failure, 1);
      answerer.expect("Enter Phone Number", type_on_keypad("0000"));
      answerer.expect("New Customer?", ModalAnswerer::click_button("No"));
      answerer.expect("Enter Address Number", type_and_start_clock("123"));
      answer_timed("Error", &message, &elapsed_ms);
      scan("01021990");
      break;
  }
  EXPECT_EQ(message, kUnavailable);
  EXPECT_LT(elapsed_ms, kLimitMs + kSlackMs);
  // Never the new-customer question after a failure, never a registration or a record.
  EXPECT_FALSE(answerer.seen_titles().contains("New Customer Information"));
  if (path != Path::dob_address) {
    EXPECT_FALSE(answerer.seen_titles().contains("New Customer?"));
  }
  EXPECT_EQ(server.query_value(own_store, "SELECT COUNT(*) FROM PATIENT"), 2);
  expect_no_checkin();
  expect_connections_balanced();
}

std::string lookup_fault_name(const ::testing::TestParamInfo<FailingLookup::ParamType>& info) {
  static const char* const paths[] = {"barcode", "pickup_code", "pickup_code_repeated", "dob_phone", "dob_address"};
  return std::string(paths[static_cast<int>(std::get<0>(info.param))]) +
         (std::get<1>(info.param) == Failure::link_lost ? "_link_lost" : "_timed_out");
}

INSTANTIATE_TEST_SUITE_P(EachPath, FailingLookup,
                         ::testing::Combine(::testing::Values(Path::barcode, Path::pickup_code,
                                                              Path::pickup_code_repeated, Path::dob_phone,
                                                              Path::dob_address),
                                            ::testing::Values(Failure::link_lost, Failure::timed_out)),
                         lookup_fault_name);

// --- The counter's lock held by another connection --------------------------------------------

// Another kiosk of the store holds the counter's lock for longer than the query limit: the batch
// of the number and the record waits for it, ends at the query limit, and nothing is written.
TEST_F(DatabaseFaults, CounterLockHeldLongerThanTheQueryLimit) {
  server.exec(checkin_db, "INSERT INTO pt_checkin_meta (_id, store_id, checkin_count) VALUES ('x', '1', 41)");
  auto holder = OdbcConnection::connect(StandinServer::connection_string(checkin_db));
  auto held = holder->statement();
  held->execute(QStringLiteral("SELECT checkin_count FROM pt_checkin_meta WITH (UPDLOCK, HOLDLOCK) WHERE store_id = ?"),
                {QStringLiteral("1")});
  QString message;
  qint64 elapsed_ms = 0;
  answer_confirmation_yes_and_start_clock();
  answer_timed("Error", &message, &elapsed_ms);
  scan("1-1001");
  held.reset();
  holder.reset();

  EXPECT_EQ(message, "We could not finish your check-in. Please try again, or see the pharmacy staff.");
  // One statement, waiting for the lock up to the query limit.
  EXPECT_LT(elapsed_ms, kLimitMs + kSlackMs);
  QStringList timed_out;
  for (const QJsonObject& event : server.events("execute")) {
    if (event.value("sqlstate").toString() == "HYT00") timed_out << event.value("text").toString();
  }
  EXPECT_EQ(timed_out, QStringList{sql::kInsertNumberedCheckinRecord});
  EXPECT_EQ(counter(), 41);
  expect_no_checkin();
  expect_connections_balanced();
}

// --- The insert timing out ----------------------------------------------------------------------

// The number and the record are rolled back together: no gap in the series.
TEST_F(DatabaseFaults, InsertTimingOutWritesNothingAndSpendsNoNumber) {
  server.add_delay(checkin_db, "INSERT INTO patient_checkins", kFarBeyondMs);
  QString message;
  qint64 elapsed_ms = 0;
  answer_confirmation_yes_and_start_clock();
  answer_timed("Error", &message, &elapsed_ms);
  scan("1-1001");

  EXPECT_EQ(message, "We could not finish your check-in. Please try again, or see the pharmacy staff.");
  EXPECT_LT(elapsed_ms, kLimitMs + kSlackMs);
  EXPECT_EQ(counter(), QVariant());  // the store's first row was not made
  expect_no_checkin();
  expect_connections_balanced();
}

// --- The indicator ---------------------------------------------------------------------------------

// With 100 ms per round trip, every step waits long enough to be seen: the translated indicator
// covers the screen whenever one runs, never while a dialog is open, and what the customer taps
// or scans meanwhile is dropped (no second flow, no change of language).
TEST_F(DatabaseFaults, IndicatorCoversEveryStepAndInputIsIgnoredMeanwhile) {
  CheckInKiosk& kiosk = screen->kiosk();
  kiosk.change_language("es");
  QPushButton* english = nullptr;
  for (QPushButton* button : kiosk.findChildren<QPushButton*>()) {
    if (button->text() == "English") english = button;
  }
  ASSERT_NE(english, nullptr);
  server.set_latency_ms(100);

  int covered = 0;
  int covered_under_a_dialog = 0;
  bool poked = false;
  QStringList texts;
  QTimer sampler;
  sampler.setInterval(10);
  QObject::connect(&sampler, &QTimer::timeout, &sampler, [&] {
    WaitIndicator* indicator = kiosk.wait_indicator;
    if (indicator == nullptr || !indicator->isVisible()) return;
    ++covered;
    if (QApplication::activeModalWidget() != nullptr) ++covered_under_a_dialog;
    EXPECT_EQ(indicator->geometry(), kiosk.rect());
    if (const QLabel* label = indicator->findChild<QLabel*>()) texts << label->text();
    if (!poked) {
      poked = true;
      QTest::keyClicks(kiosk.main_input, "9");
      QTest::keyClick(kiosk.main_input, Qt::Key_Return);
      QTest::mouseClick(english, Qt::LeftButton);
    }
  });
  sampler.start();

  QString success;
  answerer.expect("Confirme sus datos", ModalAnswerer::click_button("Sí"));
  answer_success(&success);
  scan("1-1001");
  sampler.stop();

  EXPECT_EQ(success, "Customer checked in: JANE DOE\nYour check-in number is 2.\n"
      "Please have a seat; the pharmacy team will call your number.");
  // The four steps (lookup, counts, record, printer) each last round trips of 100 ms.
  EXPECT_GT(covered, 5);
  EXPECT_EQ(covered_under_a_dialog, 0);
  texts.removeDuplicates();
  EXPECT_EQ(texts, QStringList({"Un momento…"}));
  EXPECT_TRUE(poked);
  EXPECT_EQ(kiosk.current_language, "es");
  EXPECT_EQ(log.with_prefix("INFO - Processing barcode").size(), 1);
  EXPECT_FALSE(kiosk.wait_indicator->isVisible());
  EXPECT_EQ(checkins().size(), 1u);
  expect_connections_balanced();
}

}  // namespace
}  // namespace kiosk::testing
