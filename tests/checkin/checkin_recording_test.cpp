// The operations of a check-in's recording against the SQL Server stand-in (both databases): the
// counter, the record, the counts. The whole check-in, from the counts to the boxes and the
// receipt, is tested through the screen's flow (screen/checkin_flow_test).
#include "checkin/checkin_processor.h"
#include "checkin/checkin_recording.h"
#include "checkin/patient.h"
#include "checkin/prescription_counts.h"
#include "checkin/sql_statements.h"

#include "support/checkin_scene.h"
#include "support/log_capture.h"
#include "support/standin_server.h"

#include <gtest/gtest.h>

namespace kiosk {
namespace {

using testing::LogCapture;
using testing::StandinServer;
using testing::sql_time;
using testing::stored_text;
using Scene = testing::CheckinScene;

using sql::kInsertNumberedCheckinRecord;

// The store under test. It has to differ from "6", which the counter test seeds as a bystander in
// a table where store_id is unique.
const QString kStore = testing::kSceneStore;

// Each test builds its own Scene on top of this server, as a local of the test body, so the scene
// is gone before the fixture's members are destroyed.
class CheckinRecording : public ::testing::Test {
 protected:
  StandinServer server_;  // first: it points ODBC at the stand-in before anything connects
  LogCapture log_;
};

// Each case seeds the counter, records one check-in and then compares four views of the same
// number: the returned value, the counter row, the record's own column and the statements the
// server saw.
TEST_F(CheckinRecording, CounterStartsAtTwoAndAdvancesItsOwnStoreOnly) {
  struct Case {
    const char* name;
    // The text is pasted into the SQL as it stands, so the quotes in "'41'" belong to the value
    // and make it a text literal.
    const char* seeded;  // SQL value of the store's counter row, or nullptr for none
    bool text_column;    // the deployment keeps checkin_count as text of digits
    std::int64_t want;
  };
  const Case cases[] = {
      {"first check-in of the store", nullptr, false, 2},
      {"row at 41", "41", false, 42},
      {"row holding the text 41", "'41'", true, 42},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene(server_, QStringLiteral("counter%1").arg(index++));
    // The table is rebuilt before any seeding, because dropping it afterwards would take the
    // counter rows with it.
    if (c.text_column) {
      server_.exec(scene.checkin, QStringLiteral("DROP TABLE pt_checkin_meta; CREATE TABLE pt_checkin_meta (_id "
                                                 "NVARCHAR(36) NOT NULL PRIMARY KEY, store_id NVARCHAR(20) NOT NULL "
                                                 "UNIQUE, checkin_count NVARCHAR(20) NOT NULL)"));
    }
    // A bystander store at 100. An update that forgot to restrict itself to kStore would move this
    // row to 101.
    scene.seed_counter(QStringLiteral("6"), QStringLiteral("100"));
    // Without a seeded row the operation has to create one itself, and the first number given out
    // is then 2, not 1.
    if (c.seeded) scene.seed_counter(kStore, QLatin1String(c.seeded));
    // Rebuilding and seeding the tables also run statements, so their events are dropped here to
    // leave only those of the check-in.
    server_.clear_events();

    const auto [success, number] = insert_checkin_record(scene.processor(),
        Patient::new_customer("Ana", "Diaz", "03/07/1985", "5551234567"), kStore, "new customer kiosk checkin");

    EXPECT_TRUE(success);
    EXPECT_EQ(number, std::optional<std::int64_t>(c.want));
    EXPECT_EQ(scene.counter().toLongLong(), c.want);
    EXPECT_EQ(scene.counter(QStringLiteral("6")).toLongLong(), 100);
    ASSERT_EQ(scene.records().size(), 1u);
    // Column 5 of a record holds the check-in number, which must equal the one returned to the
    // caller.
    EXPECT_EQ(scene.records()[0][5].toLongLong(), c.want);
    // The number and the record in one round trip.
    EXPECT_EQ(server_.executed_texts(), (QStringList{kInsertNumberedCheckinRecord}));
    // A separate commit from the client would be a second round trip, so none may appear.
    EXPECT_TRUE(server_.events(QStringLiteral("commit")).empty());
    EXPECT_EQ(server_.open_connections(), 0);
  }
}

// The server advances the stored value as it converts it to a whole number (text of digits,
// blanks around them allowed); a value it cannot convert fails the whole batch, so nothing is
// written and the counter stays as it was.
TEST_F(CheckinRecording, CounterValueIsAdvancedOnlyWhenItConverts) {
  struct Case {
    const char* column_type;
    const char* stored;
    std::optional<std::int64_t> want;  // nullopt: no record, the counter unchanged
  };
  // ' 41 ' and 41.00 both convert to 41 and advance to 42. The text '41.0' has a decimal point,
  // '4l' ends in a letter, and twenty nines exceed the 64-bit maximum, which has nineteen digits,
  // so these three must fail.
  const Case cases[] = {
      {"NVARCHAR(20)", "' 41 '", 42},
      {"DECIMAL(10, 2)", "41.00", 42},
      {"NVARCHAR(20)", "'41.0'", std::nullopt},
      {"NVARCHAR(20)", "'4l'", std::nullopt},
      {"NVARCHAR(20)", "'99999999999999999999'", std::nullopt},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.column_type) + " " + c.stored);
    Scene scene(server_, QStringLiteral("whole%1").arg(index++));
    // The column type is the variable here: 41.00 in a DECIMAL column converts, while '41.0' in a
    // text column does not.
    server_.exec(scene.checkin, QStringLiteral("DROP TABLE pt_checkin_meta; CREATE TABLE pt_checkin_meta (_id "
                                               "NVARCHAR(36) NOT NULL PRIMARY KEY, store_id NVARCHAR(20) NOT NULL "
                                               "UNIQUE, checkin_count %1 NOT NULL)")
                                    .arg(QLatin1String(c.column_type)));
    scene.seed_counter(kStore, QLatin1String(c.stored));
    // The value is kept as text, since some of the stored values are no numbers and could not be
    // compared as such.
    const QString before = stored_text(scene.counter());

    const auto [success, number] = insert_checkin_record(
        scene.processor(), Patient::new_customer("Ana", "Diaz", "03/07/1985", "5551234567"), kStore, "kiosk checkin");
    EXPECT_EQ(success, c.want.has_value());
    EXPECT_EQ(number, c.want);
    // The expected log line stops after "[22", the SQLSTATE class for data exceptions, because a
    // malformed text and an out-of-range number carry different codes within that class.
    if (!c.want) {
      EXPECT_EQ(stored_text(scene.counter()), before);
      EXPECT_TRUE(scene.records().empty());
      EXPECT_TRUE(log_.contains_prefix("ERROR - Database error during check-in insertion: [22"));
    }
    EXPECT_EQ(server_.open_connections(), 0);
  }
}

// The number and the record are one transaction: a record that cannot be written spends no
// number, and the next one gets it.
TEST_F(CheckinRecording, FailedInsertSpendsNoNumber) {
  Scene scene(server_, QStringLiteral("spent"));
  scene.seed_counter(kStore, QStringLiteral("41"));
  // The fault hits the record's INSERT once, so the first call fails and the second, with the same
  // patient, goes through.
  server_.add_fault(scene.checkin, QStringLiteral("INSERT INTO patient_checkins"), QStringLiteral("23000"),
                    QStringLiteral("Cannot insert the value NULL."), 1);
  const Patient patient = Patient::new_customer("Ana", "Diaz", "03/07/1985", "5551234567");

  const auto first = insert_checkin_record(scene.processor(), patient, kStore, "kiosk checkin");
  // The counter is read between the two calls: a number spent by the failed attempt would show
  // here as 42, and the second call would then return 43.
  EXPECT_EQ(scene.counter().toLongLong(), 41);
  const auto second = insert_checkin_record(scene.processor(), patient, kStore, "kiosk checkin");

  EXPECT_EQ(first, (CheckinRecordResult{.success = false, .checkin_number = std::nullopt}));
  EXPECT_EQ(second, (CheckinRecordResult{.success = true, .checkin_number = 42}));
  ASSERT_EQ(scene.records().size(), 1u);
  EXPECT_EQ(scene.records()[0][5].toLongLong(), 42);
  EXPECT_EQ(scene.counter().toLongLong(), 42);
  EXPECT_TRUE(log_.contains_prefix("ERROR - Database error during check-in insertion: [23000] "));
}

// A claim is joined to its verification entries by prescription and refill number, and joined rows
// are counted, not claims. That is why one claim with two 'V' entries gives 2.
TEST_F(CheckinRecording, ClaimsCountOnlyTheirOwnState) {
  struct Case {
    const char* name;
    const char* seed;  // CLAIMS and PharmVerifLog rows; %1 is a date 10 days ago, %2 one 40 days ago
    // In order: verified, billing (status 'U'), dispensing (an entry other than 'V'), and filed
    // (status 'F') within 30 days.
    std::array<std::int64_t, 4> want;
  };
  // Claims seeded without NREFILL join entries of refill 0. The fill date limit is tested one
  // second before 2024 begins. In the billing case the two 'U' claims give 2, and of the two 'F'
  // claims only the one 10 days old counts, not the one 40 days old.
  const Case cases[] = {
      {"claim without a verification entry counts nowhere",
       "INSERT INTO CLAIMS (CLAIMNO, PATIENTNO, RXNO, STATUS, DATEF) VALUES (1, 12345, 7, 'B', '2024-06-01');",
       {0, 0, 0, 0}},
      {"two verified entries count twice",
       "INSERT INTO CLAIMS (CLAIMNO, PATIENTNO, RXNO, STATUS, DATEF) VALUES (1, 12345, 7, 'B', '2024-06-01');"
       "INSERT INTO PharmVerifLog (LogId, RxNo, RefillNo, VerifStatus) VALUES (1, 7, 0, 'V'), (2, 7, 0, 'V');",
       {2, 0, 0, 0}},
      {"an entry of another refill does not join",
       "INSERT INTO CLAIMS (CLAIMNO, PATIENTNO, RXNO, NREFILL, STATUS, DATEF) VALUES (1, 12345, 7, 1, 'B', "
       "'2024-06-01');"
       "INSERT INTO PharmVerifLog (LogId, RxNo, RefillNo, VerifStatus) VALUES (1, 7, 0, 'V');",
       {0, 0, 0, 0}},
      {"unverified entries are dispensing",
       "INSERT INTO CLAIMS (CLAIMNO, PATIENTNO, RXNO, STATUS, DATEF) VALUES (1, 12345, 7, 'B', '2024-06-01');"
       "INSERT INTO PharmVerifLog (LogId, RxNo, RefillNo, VerifStatus) VALUES (1, 7, 0, 'R');",
       {0, 0, 1, 0}},
      {"picked up and filled before 2024 count nowhere",
       "INSERT INTO CLAIMS (CLAIMNO, PATIENTNO, RXNO, STATUS, DATEF, PICKUPDATE) VALUES "
       "(1, 12345, 7, 'B', '2024-06-01', '2024-06-02'), (2, 12345, 8, 'B', '2023-12-31 23:59:59', NULL);"
       "INSERT INTO PharmVerifLog (LogId, RxNo, RefillNo, VerifStatus) VALUES (1, 7, 0, 'V'), (2, 8, 0, 'V');",
       {0, 0, 0, 0}},
      {"billing and filed within 30 days",
       "INSERT INTO CLAIMS (CLAIMNO, PATIENTNO, RXNO, STATUS, DATEO) VALUES (1, 12345, 7, 'U', NULL), "
       "(2, 12345, 8, 'U', NULL), (3, 12345, 9, 'F', '%1'), (4, 12345, 10, 'F', '%2');",
       {0, 2, 0, 1}},
      {"another patient's claims",
       "INSERT INTO CLAIMS (CLAIMNO, PATIENTNO, RXNO, STATUS, DATEF, DATEO) VALUES (1, 999, 7, 'B', '2024-06-01', "
       "NULL), (2, 999, 8, 'U', NULL, NULL), (3, 999, 9, 'F', NULL, '%1');"
       "INSERT INTO PharmVerifLog (LogId, RxNo, RefillNo, VerifStatus) VALUES (1, 7, 0, 'V');",
       {0, 0, 0, 0}},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene(server_, QStringLiteral("claims%1").arg(index++));
    // The dates are relative to the day of the run, so the 30-day window holds whenever the test
    // runs. Using replace instead of arg lets seeds without a placeholder pass through unchanged.
    server_.exec(scene.store, QString::fromLatin1(c.seed)
                                  .replace(QLatin1String("%1"), sql_time(10))
                                  .replace(QLatin1String("%2"), sql_time(40)));

    const ClaimsInfo info = get_claims_info(scene.processor(), std::int64_t{12345}, kStore);

    EXPECT_EQ(info.counts, c.want);
    EXPECT_EQ(server_.open_connections(), 0);
  }
}

TEST_F(CheckinRecording, NewPrescriptionsMatchByNameOrByPhone) {
  Scene scene(server_, QStringLiteral("presmsg"));
  // The fifth argument is the message's age in hours; the rows at 47 and 49 sit on either side of
  // the two-day limit.
  scene.seed_presmsg(1, "Diaz", "03/07/1985", "5551234567", 1);
  scene.seed_presmsg(2, "Diaz", "03/07/1985", "5550000000", 47);           // someone else of that name and date
  scene.seed_presmsg(3, "Diaz", "03/07/1985", "5551234567", 49);           // older than two days
  scene.seed_presmsg(4, "Diaz", "03/07/1985", "5551234567", 1, true);      // processed
  scene.seed_presmsg(5, "Diaz", "03/08/1985", "5551234567", 1);            // another date of birth
  scene.seed_presmsg(6, "Lopez", "03/07/1985", "(555) 000-4567", 1);       // same phone ending only
  struct Case {
    const char* name;
    // The type of this value selects the query: a number means a known patient (P1), the text NEW
    // a new one (P2).
    DbValue patient_no;
    DbValue dob;
    QString last_four;
    std::int64_t want;
  };
  // P1 finds rows 1 and 2 and ignores the phone. P2 finds rows 1 and 6, because it compares the
  // phone's last four digits and ignores the name. Rows 3, 4 and 5 drop out of both for age,
  // processing and date of birth. The first date carries 14:30, so the time of day must not affect
  // the match.
  const Case cases[] = {
      {"P1 by date of birth and last name", std::int64_t{12345}, DbDateTime{1985, 3, 7, 14, 30, 0, 0}, "", 2},
      {"P1 with the date of birth as text", std::int64_t{12345}, QStringLiteral("1985-03-07"), "", 2},
      {"P2 by date of birth and phone ending", QStringLiteral("NEW"), QStringLiteral("03/07/1985"), "4567", 2},
      {"P2 with nothing matching", QStringLiteral("NEW"), QStringLiteral("03/07/1985"), "9999", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(get_presmsg_info(scene.processor(), c.patient_no, c.dob, QStringLiteral("Diaz"), c.last_four, kStore),
              std::optional<std::int64_t>(c.want));
  }
  EXPECT_EQ(server_.open_connections(), 0);
}


}  // namespace
}  // namespace kiosk
