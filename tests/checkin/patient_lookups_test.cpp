// The four patient lookups against the stand-in through unixODBC: what each finds, what it logs
// when it finds nothing or the server fails, that a failure is never a "not found", what it
// sends, and that every connection closes.
#include "checkin/checkin_processor.h"
#include "checkin/patient_lookups.h"
#include "checkin/configuration_error.h"
#include "checkin/sql_statements.h"
#include "odbc/odbc.h"
#include "support/log_capture.h"
#include "support/standin_server.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace kiosk {
namespace {

using testing::LogCapture;
using testing::StandinDatabase;
using testing::StandinServer;

using Lookup = std::function<PatientLookup(const CheckInProcessor&)>;
using Outcome = PatientLookup::Outcome;

// The returned lambda keeps only the two pointers, which is enough because the callers pass string
// literals. The store is an argument of its own, so by_number("34", ...) asks store 34 even though
// the processor was made for store 12. The three helpers below take the store from the processor
// instead.
Lookup by_number(const char* store, const char* number) {
  return [=](const CheckInProcessor& p) {
    return verify_patient_by_number(p, QString::fromUtf8(store), QString::fromUtf8(number));
  };
}
Lookup by_number_and_year(const char* number, const char* year) {
  return [=](const CheckInProcessor& p) {
    return verify_patient_by_number_and_year(p, QString::fromUtf8(number), QString::fromUtf8(year), p.store_id());
  };
}
Lookup by_dob_and_phone(const char* dob, const char* digits) {
  return [=](const CheckInProcessor& p) {
    return verify_patient_by_dob_and_phone(p, QString::fromUtf8(dob), QString::fromUtf8(digits), p.store_id());
  };
}
Lookup by_dob_and_address(const char* dob, const char* number) {
  return [=](const CheckInProcessor& p) {
    return verify_patient_by_dob_and_address(p, QString::fromUtf8(dob), QString::fromUtf8(number), p.store_id());
  };
}

// Gives a number that a table can compare: 0 when the lookup found no single patient, and -1 when
// it found one whose PATIENTNO is absent or not a whole number. The -1 keeps a badly typed field
// from passing as a case that wants 0. Since 0 does not say why nothing was found, the outcome has
// to be checked as well.
std::int64_t number_of(const PatientLookup& lookup) {
  if (!lookup.is_found()) return 0;
  const std::optional<DbValue> number = lookup.patient().value_of_field(QStringLiteral("PATIENTNO"));
  return number && std::holds_alternative<std::int64_t>(*number) ? std::get<std::int64_t>(*number) : -1;
}

// Members are initialised in the order they are declared, so server_ has to stay above the three
// databases, which are made by calls on it. The constructor body then fills the tables and builds
// the configuration from their sections.
class PatientLookupsTest : public ::testing::Test {
 protected:
  PatientLookupsTest() {
    // Insertion order is the server's row order; several rows share 01/02/1990 so that a
    // lookup that matched too much would return an earlier, wrong row.
    server_.exec(store_, R"sql(
      INSERT INTO PATIENT (PATIENTNO, FNAME, LNAME, DOB, PHONE, MOBILENO, ADDRSTR, BALANCE, LASTVISIT) VALUES
        (1001, 'Maria', 'Garcia', '1985-03-07 14:30:00.000', '(555) 010-1234', '555-010-5678', '12 Main St',
         12.5, '2025-01-15'),
        (1002, '明', '李', '1990-01-02 00:00:00.000', NULL, '555-010-3333', NULL, NULL, NULL),
        (1003, 'John', 'Smith', '1990-01-02 08:00:00.000', '555-010-2222', NULL, '12 Main St', 0, NULL),
        (1004, 'Lucía', 'Martínez', '1990-01-02 23:59:59.997', '555-010-7777', NULL, '1% Plaza', NULL, NULL),
        (1005, 'Ana', 'Ruiz', '1990-01-02 12:00:00.000', NULL, NULL, '1_ Court', NULL, NULL),
        (1006, 'Bo', 'Yu', '1990-01-02 00:00:00.000', NULL, NULL, '[1] Yard', NULL, NULL),
        (1007, 'José', 'Hernández', '1955-12-31 23:59:00.000', '555-010-4444', '555-010-4445', '123 Oak Ave',
         NULL, NULL);
    )sql");
    // Both stores and the check-in database get their own section, keyed by store id as text.
    // Tests may change this object before they call processor(), which reads it anew each time.
    config_ = {{"checkin", server_.config_section(checkin_)},
               {"stores", {{"12", server_.config_section(store_)}, {"34", server_.config_section(other_store_)}}},
               {"store_id", "12"}};
    // Patient 1001 exists in both stores under different names, while 1002 exists only in store
    // 12. Asking store 34 for 1002 must therefore find nothing, which shows that the store
    // argument picks the database.
    server_.exec(other_store_, "INSERT INTO PATIENT (PATIENTNO, FNAME, LNAME) VALUES (1001, 'Other', 'Store')");
  }
  // Runs after a test body even when an ASSERT ended it early, so an early return does not skip
  // the check for open connections.
  void TearDown() override { expect_all_closed(); }

  // The first check sees a connection that is still open now; the second compares the logins and
  // logouts recorded since the events were last cleared.
  void expect_all_closed() {
    EXPECT_EQ(server_.open_connections(), 0);
    EXPECT_EQ(server_.events("connect").size(), server_.events("disconnect").size());
  }

  StandinServer server_;
  StandinDatabase store_ = server_.add_store_database();
  StandinDatabase other_store_ = server_.add_store_database(QStringLiteral("store-34"));
  StandinDatabase checkin_ = server_.add_checkin_database();
  nlohmann::ordered_json config_;
  // Stays at the defaults except in the time-out test, which sets it before any processor is made.
  DatabaseTimeLimits limits_;
  // Made from the configuration as it stands when the lookup runs.
  CheckInProcessor processor() const { return CheckInProcessor(config_, QStringLiteral("12"), limits_); }
};

// A found patient leaves exactly one log line, the connection line; a lookup that finds none
// leaves that line and one more that says why. SQLSTATE 22018 (text that is no number) and 22007
// (text that is no date) are logged as errors and still count as not found.
TEST_F(PatientLookupsTest, EachLookupFindsOrLogsWhyNot) {
  const QString connected = QStringLiteral("INFO - Database connection successful");
  const QString db_error = QStringLiteral("ERROR - Database error during patient verification: ");
  struct Case {
    const char* label;
    Lookup lookup;
    std::int64_t want;         // the patient number found, 0 for none
    const char* second_line;   // after the connection line: nullptr when found; "ERROR - ..." a prefix
  };
  // A value the server refuses to convert (SQLSTATE class 22) can match no row: not found too.
  const Case cases[] = {
      {"number", by_number("12", "1001"), 1001, nullptr},
      {"number with blanks, as the server converts it", by_number("12", " 1007 "), 1007, nullptr},
      {"number in another store", by_number("34", "1002"), 0, "INFO - Customer not found: 1002"},
      {"number not there", by_number("12", "9999"), 0, "INFO - Customer not found: 9999"},
      {"letters against the numeric PATIENTNO", by_number("12", "abc"), 0,
       "ERROR - Database error during patient verification: [22018] "},
      {"number and year, whatever the time of day", by_number_and_year("1007", "1955"), 1007, nullptr},
      {"number and the wrong year", by_number_and_year("1007", "1956"), 0, "INFO - Customer not found: 1007, ****"},
      {"letters in the year", by_number_and_year("1007", "19x5"), 0,
       "ERROR - Database error during patient verification: [22018] "},
      {"dob with a time of day, PHONE", by_dob_and_phone("03/07/1985", "1234"), 1001, nullptr},
      {"dob and MOBILENO only (PHONE is NULL)", by_dob_and_phone("01/02/1990", "3333"), 1002, nullptr},
      {"dob and MOBILENO only (PHONE differs)", by_dob_and_phone("12/31/1955", "4445"), 1007, nullptr},
      {"dob and phone not there", by_dob_and_phone("03/07/1985", "0000"), 0,
       "INFO - Customer not found: DOB **/**/****, Last 4 digits ****"},
      {"month 13", by_dob_and_phone("13/07/1985", "1234"), 0,
       "ERROR - Database error during patient verification: [22007] "},
      {"impossible date", by_dob_and_address("02/30/1990", "12"), 0,
       "ERROR - Database error during patient verification: [22007] "},
      {"address prefix", by_dob_and_address("01/02/1990", "12"), 1003, nullptr},
      {"address prefix of a longer number", by_dob_and_address("12/31/1955", "12"), 1007, nullptr},
      {"percent sign taken literally", by_dob_and_address("01/02/1990", "1%"), 1004, nullptr},
      {"underscore taken literally", by_dob_and_address("01/02/1990", "1_"), 1005, nullptr},
      {"bracket taken literally", by_dob_and_address("01/02/1990", "[1"), 1006, nullptr},
      {"address not there", by_dob_and_address("01/02/1990", "99"), 0,
       "INFO - Customer not found: DOB **/**/****, Address number **"},
      {"address number with a percent sign not there", by_dob_and_address("03/07/1985", "1%"), 0,
       "INFO - Customer not found: DOB **/**/****, Address number *%"},
  };
  // The wildcard cases depend on their neighbours. With "1%" and 01/02/1990, an unescaped percent
  // sign would also match '12 Main St' and '1_ Court', so 1004 would not come back alone. Likewise
  // "12" for 12/31/1955 finds '123 Oak Ave', since the address is compared as a prefix and not as
  // a whole number.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    LogCapture log;
    const PatientLookup lookup = c.lookup(processor());
    EXPECT_EQ(number_of(lookup), c.want);
    // Tells not_found from unavailable, which number_of() gives as the same 0.
    EXPECT_EQ(lookup.outcome(), c.want != 0 ? Outcome::found : Outcome::not_found);
    const QStringList lines = log.lines();
    // Has to be an ASSERT: the lines are indexed below, and a missing one would be read out of
    // range.
    ASSERT_EQ(lines.size(), c.second_line ? 2 : 1) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines[0], connected);
    if (c.second_line) {
      const QString want = QString::fromUtf8(c.second_line);
      // Only the start of a database error is compared, up to the SQLSTATE, because the rest is
      // the server's wording. The other lines must match in full, which also pins their masking:
      // address number "1%" is logged as "*%", its digit hidden and its percent sign kept.
      if (want.startsWith(db_error)) {
        EXPECT_TRUE(lines[1].startsWith(want)) << lines[1].toStdString();
      } else {
        EXPECT_EQ(lines[1], want);
      }
    }
    expect_all_closed();
  }
  EXPECT_TRUE(server_.events("commit").empty());
}

// Values travel as parameters and never inside the statement text, and even a patient number goes
// as text, which leaves its conversion to the server. The phone digits are sent twice, as they may
// match PHONE or MOBILENO. For the address, "1%_[2]" becomes "1[%][_][[]2]%": each of %, _ and [
// is put in brackets to be taken literally, a lone ] needs none, and the final % makes it a prefix
// search.
TEST_F(PatientLookupsTest, SendsItsStatementWithTextParameters) {
  struct Case {
    const char* label;
    Lookup lookup;
    QLatin1String text;
    QStringList params;
  };
  const Case cases[] = {
      {"number", by_number("12", "1001"), sql::kPatientByNumber, {"1001"}},
      {"number and year", by_number_and_year("1007", "1955"), sql::kPatientByNumberAndYear, {"1007", "1955"}},
      {"dob and phone", by_dob_and_phone("03/07/1985", "1234"), sql::kPatientByDobAndPhone,
       {"03/07/1985", "1234", "1234"}},
      {"dob and address", by_dob_and_address("01/02/1990", "1%_[2]"), sql::kPatientByDobAndAddress,
       {"01/02/1990", "1[%][_][[]2]%"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Without this the lookups of earlier cases would be counted too, and the check for a single
    // statement would fail from the second case on.
    server_.clear_events();
    c.lookup(processor());
    const auto executed = server_.events("execute");
    ASSERT_EQ(executed.size(), 1u);
    EXPECT_EQ(executed[0]["text"].toString(), c.text);
    QStringList params;
    for (const auto& p : executed[0]["params"].toArray()) {
      EXPECT_EQ(p.toObject()["kind"].toString(), QStringLiteral("text"));
      params << p.toObject()["value"].toString();
    }
    EXPECT_EQ(params, c.params);
  }
}

// Columns that the insert left out must still be there as fields: MNAME was never given a value
// and reads as DbMissing, not as an absent field.
TEST_F(PatientLookupsTest, PatientHoldsEveryColumnInOrderWithItsKind) {
  const PatientLookup lookup = by_number("12", "1001")(processor());
  ASSERT_TRUE(lookup.is_found());
  // Points into lookup, so it is valid only as long as that variable lives.
  const Patient* maria = &lookup.patient();
  QStringList names;
  for (const auto& field : maria->fields()) names << field.first;
  EXPECT_EQ(names, (QStringList{"PATIENTNO", "FNAME", "LNAME", "MNAME", "DOB", "SEX", "PHONE", "MOBILENO", "EMAIL",
                                "ADDRSTR", "CITY", "STATE", "ZIP", "LANGUAGE", "BALANCE", "LASTVISIT", "CREATEDON"}));
  EXPECT_EQ(maria->value_of_field("DOB"), DbValue(DbDateTime{1985, 3, 7, 14, 30, 0, 0}));
  // Inserted as 12.5 and read back as the text "12.50": the decimal keeps two places and does not
  // pass through a floating-point number.
  EXPECT_EQ(maria->value_of_field("BALANCE"), DbValue(DbDecimal{QStringLiteral("12.50")}));
  EXPECT_EQ(maria->value_of_field("LASTVISIT"), DbValue(DbDate{2025, 1, 15}));
  EXPECT_EQ(maria->value_of_field("MNAME"), DbValue(DbMissing{}));
  EXPECT_EQ(maria->value_of_field("ADDRSTR"), DbValue(QStringLiteral("12 Main St")));

  // Names beyond ASCII, some of them beyond Latin-1 as well, must come through the driver
  // unchanged.
  const struct {
    const char* number;
    const char* first;
    const char* last;
  } names_cases[] = {{"1002", "明", "李"}, {"1004", "Lucía", "Martínez"}, {"1007", "José", "Hernández"}};
  for (const auto& c : names_cases) {
    SCOPED_TRACE(c.number);
    const PatientLookup lookup_of_name = by_number("12", c.number)(processor());
    ASSERT_TRUE(lookup_of_name.is_found());
    const Patient* patient = &lookup_of_name.patient();
    EXPECT_EQ(patient->value_of_field("FNAME"), DbValue(QString::fromUtf8(c.first)));
    EXPECT_EQ(patient->value_of_field("LNAME"), DbValue(QString::fromUtf8(c.last)));
  }
}

TEST_F(PatientLookupsTest, NoConnectionIsUnavailableWithOnlyTheConnectionLine) {
  // Makes the login fail with SQLSTATE 28000. It works because processor() is called afterwards,
  // inside the loop.
  config_["stores"]["12"]["password"] = "refused";
  const Lookup lookups[] = {by_number("12", "1001"), by_number_and_year("1007", "1955"),
                            by_dob_and_phone("03/07/1985", "1234"), by_dob_and_address("01/02/1990", "12")};
  for (const Lookup& lookup : lookups) {
    LogCapture log;
    EXPECT_EQ(lookup(processor()).outcome(), Outcome::unavailable);
    // One line only: neither the success line nor a "not found" may follow a failed login.
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].startsWith(QLatin1String("ERROR - Database connection error: [28000] ")));
  }
  EXPECT_TRUE(server_.events("execute").empty());
}

// A failing or silent server is "unavailable", never "not found": the connection lost, a
// deadlock, a statement or a login that runs out of its time-out. Each is logged with its
// SQLSTATE and the connection closed.
TEST_F(PatientLookupsTest, ServerFailuresAndTimeOutsAreUnavailable) {
  // Cut to 1 each so that the delays of 5000 arranged below outlast them and the cases end in
  // HYT00.
  limits_ = {1, 1};
  struct Case {
    const char* label;
    std::function<void()> arrange;
    const char* line;  // the last log line, as a prefix
  };
  const Case cases[] = {
      {"connection lost",
       [&] { server_.add_fault(store_, "FROM PATIENT", "08S01", "Communication link failure"); },
       "ERROR - Database error during patient verification: [08S01] Communication link failure"},
      {"deadlock victim", [&] { server_.add_fault(store_, "FROM PATIENT", "40001", "Transaction was deadlocked"); },
       "ERROR - Database error during patient verification: [40001] Transaction was deadlocked"},
      // Class 24, not 22: the server did not say the value can match no row.
      {"invalid cursor state", [&] { server_.add_fault(store_, "FROM PATIENT", "24000", "Invalid cursor state"); },
       "ERROR - Database error during patient verification: [24000] Invalid cursor state"},
      {"statement beyond the query time-out", [&] { server_.add_delay(store_, "FROM PATIENT", 5000); },
       "ERROR - Database error during patient verification: [HYT00] Query timeout expired"},
      {"login beyond the login time-out", [&] { server_.add_delay(store_, "CONNECT", 5000); },
       "ERROR - Database connection error: [HYT00] Login timeout expired"},
  };
  const Lookup lookups[] = {by_number("12", "1001"), by_number_and_year("1007", "1955"),
                            by_dob_and_phone("03/07/1985", "1234"), by_dob_and_address("01/02/1990", "12")};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Takes away the fault of the case before, which would otherwise strike first, as most of the
    // cases use the same pattern. A fault is arranged once per case but has to hit all four
    // lookups.
    server_.exec(store_, "DELETE FROM _standin_faults");
    c.arrange();
    for (const Lookup& lookup : lookups) {
      LogCapture log;
      EXPECT_EQ(lookup(processor()).outcome(), Outcome::unavailable);
      ASSERT_FALSE(log.lines().isEmpty());
      // Compares the last line because the number of lines differs: a failed statement comes after
      // the connection line, while a login time-out never gets that far.
      EXPECT_TRUE(log.lines().back().startsWith(QString::fromUtf8(c.line))) << log.lines().back().toStdString();
      expect_all_closed();
    }
  }
}

// An unknown store is a mistake in the configuration and not an outage, so it leaves as an
// exception and not as an outcome. Making the processor for store 77 does not throw; the lookup
// does.
TEST_F(PatientLookupsTest, StoreWithoutEntryRaisesBeforeAnyConnection) {
  const CheckInProcessor elsewhere(config_, QStringLiteral("77"));
  const Lookup lookups[] = {by_number("77", "1001"), by_number_and_year("1007", "1955"),
                            by_dob_and_phone("03/07/1985", "1234"), by_dob_and_address("01/02/1990", "12")};
  LogCapture log;
  for (const Lookup& lookup : lookups) {
    try {
      lookup(elsewhere);
      ADD_FAILURE() << "no ConfigurationError";
    } catch (const ConfigurationError& e) {
      // The message is the missing store id inside single quotes, and nothing else.
      EXPECT_STREQ(e.what(), "'77'");
    }
  }
  EXPECT_TRUE(log.lines().isEmpty());
  // Not even a login was tried. The fixture's own exec() calls must leave no events for this to
  // hold.
  EXPECT_TRUE(server_.events().empty());
}

// Values and columns are paired by position. A NULL column stays a field that holds DbMissing,
// whereas a column that was not selected is no field at all, and has_field() tells the two apart.
TEST(CreatePatientObject, PairsColumnNamesWithValuesInOrder) {
  const std::vector<OdbcColumn> columns = {{"PATIENTNO", 4}, {"DOB", 93}, {"PHONE", -9}};
  const Patient patient = create_patient_object(
      {std::int64_t{5}, DbDateTime{2000, 1, 2, 3, 4, 5, 0}, DbMissing{}}, columns);
  ASSERT_EQ(patient.fields().size(), 3u);
  EXPECT_EQ(patient.fields()[0], (std::pair<QString, DbValue>{"PATIENTNO", std::int64_t{5}}));
  EXPECT_EQ(patient.fields()[1], (std::pair<QString, DbValue>{"DOB", DbDateTime{2000, 1, 2, 3, 4, 5, 0}}));
  EXPECT_TRUE(patient.has_field("PHONE"));
  EXPECT_EQ(patient.value_of_field("PHONE"), DbValue(DbMissing{}));
  EXPECT_FALSE(patient.has_field("ADDRSTR"));
}

// Twins on one household phone, a parent and child: the look-ups by date of birth give every
// customer that matched, up to three rows, and never pick one; the look-ups by patient number
// still read one row.
TEST_F(PatientLookupsTest, ProofsThatMatchSeveralCustomersGiveThemAll) {
  // The four customers named Three are one more than the three rows a lookup reads, so that the
  // cut-off shows.
  server_.exec(store_, R"sql(
    INSERT INTO PATIENT (PATIENTNO, FNAME, LNAME, DOB, PHONE, ADDRSTR) VALUES
      (2001, 'Ana', 'Twin', '2001-04-04 00:00:00.000', '555-010-4242', '7 Elm St'),
      (2002, 'Eva', 'Twin', '2001-04-04 00:00:00.000', '555-010-4242', '7 Elm St'),
      (3001, 'Kim', 'Three', '2002-02-02 00:00:00.000', '555-010-3131', '9 Ash St'),
      (3002, 'Lee', 'Three', '2002-02-02 00:00:00.000', '555-010-3131', '9 Ash St'),
      (3003, 'Max', 'Three', '2002-02-02 00:00:00.000', '555-010-3131', '9 Ash St'),
      (3004, 'Ned', 'Three', '2002-02-02 00:00:00.000', '555-010-3131', '9 Ash St');
  )sql");
  struct Case {
    const char* label;
    Lookup lookup;
    std::vector<std::int64_t> want;
    // Whether the candidates are the whole match. Two twins fit within the three rows, so true; of
    // four matches only the first three come back, so false, and the caller must not take the list
    // as complete.
    bool every_candidate;
  };
  const Case cases[] = {
      {"twins by phone digits", by_dob_and_phone("04/04/2001", "4242"), {2001, 2002}, true},
      {"twins by house number", by_dob_and_address("04/04/2001", "7"), {2001, 2002}, true},
      {"four by phone digits", by_dob_and_phone("02/02/2002", "3131"), {3001, 3002, 3003}, false},
      {"empty address number, four addresses", by_dob_and_address("01/02/1990", ""), {1003, 1004, 1005}, false},
  };
  // The empty address number turns into the pattern "%", which matches any address that is not
  // NULL. On 01/02/1990 that leaves out 1002, whose address is NULL, and matches 1003 to 1006, of
  // which the first three are returned.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    LogCapture log;
    const PatientLookup lookup = c.lookup(processor());
    ASSERT_TRUE(lookup.is_several());
    std::vector<std::int64_t> numbers;
    for (const Patient& candidate : lookup.candidates()) {
      numbers.push_back(std::get<std::int64_t>(*candidate.value_of_field(QStringLiteral("PATIENTNO"))));
    }
    EXPECT_EQ(numbers, c.want);
    EXPECT_EQ(lookup.has_every_candidate(), c.every_candidate);
    // Several matches count as neither an error nor a "not found", so nothing is logged after the
    // connection line.
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("INFO - Database connection successful")});
  }
  // The statements say how many rows they want, in T-SQL.
  const auto sent = server_.events("execute");
  ASSERT_FALSE(sent.empty());
  // The last statement sent is that of the address lookup, from the final case.
  EXPECT_TRUE(sent.back()["text"].toString().startsWith(QStringLiteral("SELECT TOP (3) * FROM PATIENT")));
  // This variable hides the helper of the same name, hence the direct call. The twin 2001 is found
  // alone here, because a patient number picks out one customer where the shared phone and address
  // did not.
  const PatientLookup by_number = verify_patient_by_number(processor(), QStringLiteral("12"), QStringLiteral("2001"));
  EXPECT_TRUE(by_number.is_found());
}

}  // namespace
}  // namespace kiosk
