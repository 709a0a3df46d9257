// The ODBC layer against the SQL Server stand-in through unixODBC: typed values both ways,
// Unicode text of any length, transactions, diagnostics, and handles released.
#include "odbc/odbc.h"
#include "checkin/sql_statements.h"
#include "support/standin_server.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace kiosk {
namespace {

using testing::StandinDatabase;
using testing::StandinServer;

using sql::kPatientByNumber;

// A plain write that the stand-in knows, with a parameter of every kind: a check-in record
// written outside the kiosk's own batch.
const QString kInsertCheckinRecord = QStringLiteral(
    "INSERT INTO patient_checkins (PMSS_DOB, PMSS_FNAME, PMSS_LNAME, PMSS_PATIENTNO, PMSS_PHONE, checkin_count, "
    "checkin_time, source, store_id, status, reason)\nVALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

class OdbcTest : public ::testing::Test {
 protected:
  // Runs after the test body's local connections and statements are destroyed but while server_
  // still exists, so a connection the layer failed to release fails the very test that leaked it.
  void TearDown() override { EXPECT_EQ(server_.open_connections(), 0); }

  // The caller owns the connection. In a chain such as connect(store_)->statement()->execute(...),
  // the temporaries live until the end of the full expression, so the connection outlasts the
  // call.
  std::unique_ptr<OdbcConnection> connect(const StandinDatabase& database) {
    return OdbcConnection::connect(StandinServer::connection_string(database));
  }
  // The first row of the lookup by number, with its columns.
  std::pair<std::vector<OdbcColumn>, std::optional<std::vector<DbValue>>> patient_row(const QString& number) {
    // Connection and statement are locals that die on return, the statement first because it is
    // declared last. The columns and the row handed back therefore have to be complete values of
    // their own. When no patient has the number, the row is nullopt.
    auto connection = connect(store_);
    auto statement = connection->statement();
    statement->execute(kPatientByNumber, {number});
    auto row = statement->fetch();
    return {statement->columns(), row};
  }
  // Catches only OdbcError; another exception type passes through to GoogleTest. When nothing is
  // thrown, the test is marked failed but goes on with an empty diagnostic, so callers assert that
  // there are records before they read the first one.
  static OdbcDiagnostic failure_of(const std::function<void()>& call) {
    try {
      call();
    } catch (const OdbcError& e) {
      return e.diagnostic();
    }
    ADD_FAILURE() << "no OdbcError";
    return {};
  }

  // Must stay the first member: members are initialised in order of declaration, and both
  // databases below are made by calling this server.
  StandinServer server_;
  StandinDatabase store_ = server_.add_store_database();
  StandinDatabase checkin_ = server_.add_checkin_database();
};

TEST_F(OdbcTest, ReadsEveryKindOfColumnUnderItsOwnName) {
  server_.exec(store_,
               "INSERT INTO PATIENT (PATIENTNO, FNAME, LNAME, MNAME, DOB, PHONE, BALANCE, LASTVISIT) VALUES "
               "(1001, 'José', '王', NULL, '1985-03-07 14:30:05.250', '555-0101', 0.5, '2025-01-15')");
  auto [columns, row] = patient_row(QStringLiteral("1001"));
  ASSERT_TRUE(row.has_value());
  ASSERT_EQ(columns.size(), row->size());
  std::vector<std::pair<QString, DbValue>> by_name;
  // Columns and values belong together by position alone, which is why the sizes are asserted
  // equal before this loop indexes both.
  for (std::size_t i = 0; i < columns.size(); ++i) by_name.emplace_back(columns[i].name, (*row)[i]);
  const auto value = [&](const char* name) -> DbValue {
    for (const auto& [column, v] : by_name) {
      if (column == QLatin1String(name)) return v;
    }
    // A column that is not there has to fail here, because the DbMissing returned below equals
    // what a NULL column gives; without it the MNAME check would pass on a misspelt name.
    ADD_FAILURE() << "no column " << name;
    return DbMissing{};
  };
  EXPECT_EQ(columns.front().name, QStringLiteral("PATIENTNO"));
  EXPECT_EQ(value("PATIENTNO"), DbValue(std::int64_t{1001}));
  EXPECT_EQ(value("FNAME"), DbValue(QStringLiteral("José")));
  EXPECT_EQ(value("LNAME"), DbValue(QStringLiteral("王")));
  EXPECT_EQ(value("MNAME"), DbValue(DbMissing{}));
  // The last field counts nanoseconds: the stored .250 seconds come back as 250000000. LASTVISIT
  // below, stored without a time, comes back as a DbDate instead of a DbDateTime at midnight.
  EXPECT_EQ(value("DOB"), DbValue(DbDateTime{1985, 3, 7, 14, 30, 5, 250000000}));
  // A decimal is compared by its text, so its scale counts: 0.5 goes in and 0.50 comes out.
  EXPECT_EQ(value("BALANCE"), DbValue(DbDecimal{QStringLiteral("0.50")}));
  EXPECT_EQ(value("LASTVISIT"), DbValue(DbDate{2025, 1, 15}));
  EXPECT_EQ(value("PHONE"), DbValue(QStringLiteral("555-0101")));
}

// Microsoft's drivers write a decimal below one without its leading zero (".50", "-.25"); the
// layer gives every decimal its usual form, whichever way the server writes it.
TEST_F(OdbcTest, DecimalsBelowOneGetTheirLeadingZeroBack) {
  struct Case {
    const char* stored;
    const char* want;
  };
  // In the second pass 0.5 and -0.25 arrive as .50 and -.25 and need their zero put back, after
  // the sign in the negative case. 12.5 and -3 have a digit before the point either way and must
  // not gain another.
  const Case cases[] = {{"0.5", "0.50"}, {"-0.25", "-0.25"}, {"0", "0.00"}, {"12.5", "12.50"}, {"-3", "-3.00"}};
  // The plain form has to come first: the switch is set on the server's host, and nothing in the
  // loop sets it back.
  for (const bool microsoft_form : {false, true}) {
    if (microsoft_form) server_.write_decimals_without_leading_zero(store_.host);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.stored) + (microsoft_form ? " written as Microsoft's drivers do" : ""));
      // Each case inserts patient number 1 again, so the previous case's row has to go or the
      // lookup could return it.
      server_.exec(store_, "DELETE FROM PATIENT");
      server_.exec(store_, QStringLiteral("INSERT INTO PATIENT (PATIENTNO, BALANCE) VALUES (1, %1)").arg(c.stored));
      auto [columns, row] = patient_row(QStringLiteral("1"));
      ASSERT_TRUE(row.has_value());
      for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].name == QLatin1String("BALANCE")) {
          EXPECT_EQ((*row)[i], DbValue(DbDecimal{c.want}));
        }
      }
    }
  }
}

// A piece holds 1023 code units of text beside its terminator, so 1023 just fills one and 1024 is
// the first length to need a second. 1500 emoji are 3000 code units in pairs; as 1023 is odd, the
// first piece ends between the two halves of a pair.
TEST_F(OdbcTest, TextOfAnyLengthComesBackWhole) {
  // Lengths around the layer's read piece (1024 code units with its terminator), and text
  // outside the basic plane whose surrogate pairs may straddle a piece boundary.
  const struct {
    const char* label;
    QString text;
  } cases[] = {
      {"empty", QString()},
      {"1023", QString(1023, QChar(u'a'))},
      {"1024", QString(1024, QChar(u'b'))},
      {"1025", QString(1025, QChar(u'c'))},
      {"chinese 3000", QString(3000, QChar(u'汉'))},
      {"emoji 1500", QString::fromUtf8("\xf0\x9f\x98\x80").repeated(1500)},
  };
  // Rows of earlier cases stay in the table, so each case takes the next number and its lookup
  // finds only its own row.
  std::int64_t number = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The number is filled in first and the text last, so the text itself is not searched for
    // place markers.
    server_.exec(store_, QStringLiteral("INSERT INTO PATIENT (PATIENTNO, EMAIL) VALUES (%1, '%2')").arg(number).arg(c.text));
    auto [columns, row] = patient_row(QString::number(number));
    ASSERT_TRUE(row.has_value());
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (columns[i].name == QLatin1String("EMAIL")) {
        EXPECT_EQ((*row)[i], DbValue(c.text));
      }
    }
    ++number;
  }
}

TEST_F(OdbcTest, BindsEveryKindOfParameterAndCommits) {
  {
    auto connection = connect(checkin_);
    auto statement = connection->statement();
    // The values are matched to the column list of the INSERT by position: the decimal 17 is the
    // sixth and lands in checkin_count, DbMissing is the fifth and lands in PMSS_PHONE.
    statement->execute(kInsertCheckinRecord,
                       {DbDateTime{1985, 3, 7, 14, 30, 0, 0}, QStringLiteral("Lucía"), QStringLiteral("陳"),
                        std::int64_t{1001}, DbMissing{}, DbDecimal{QStringLiteral("17")},
                        DbDateTime{2025, 6, 1, 9, 15, 30, 123456789}, QStringLiteral("kiosk"), QStringLiteral("12"),
                        QStringLiteral("in"), QString()});
    connection->commit();
  }
  const auto rows = server_.query(checkin_,
                                  "SELECT PMSS_DOB, PMSS_FNAME, PMSS_LNAME, PMSS_PATIENTNO, PMSS_PHONE, checkin_count, "
                                  "checkin_time, reason FROM patient_checkins");
  ASSERT_EQ(rows.size(), 1u);
  const std::vector<QVariant>& r = rows.front();
  EXPECT_TRUE(r[0].toString().startsWith(QLatin1String("1985-03-07 14:30:00"))) << r[0].toString().toStdString();
  EXPECT_EQ(r[1].toString(), QStringLiteral("Lucía"));
  EXPECT_EQ(r[2].toString(), QStringLiteral("陳"));
  EXPECT_EQ(r[3].toLongLong(), 1001);
  // An invalid QVariant is how Qt shows a NULL column here, as distinct from an empty text.
  EXPECT_FALSE(r[4].isValid());
  EXPECT_EQ(r[5].toLongLong(), 17);
  // 123456789 nanoseconds were sent; only the milliseconds are compared, whatever digits follow
  // them.
  EXPECT_TRUE(r[6].toString().startsWith(QLatin1String("2025-06-01 09:15:30.123"))) << r[6].toString().toStdString();
  EXPECT_EQ(r[7].toString(), QString());

  const QJsonArray params = server_.events("execute").back()["params"].toArray();
  QStringList kinds;
  for (const auto& p : params) kinds << p.toObject()["kind"].toString();
  // Shows how each value travelled, not just what was stored: the DbDecimal in sixth place goes as
  // text, and DbMissing in fifth place as a null.
  EXPECT_EQ(kinds.join(QLatin1Char(',')),
            QStringLiteral("timestamp,text,text,integer,null,text,timestamp,text,text,text,text"));
}

TEST_F(OdbcTest, UncommittedWorkIsDiscardedWhenTheConnectionCloses) {
  {
    // No commit follows, and the end of this block closes the connection before the rows are
    // counted.
    auto connection = connect(checkin_);
    connection->statement()->execute(
        kInsertCheckinRecord, {QStringLiteral("01/02/1990"), QStringLiteral("A"), QStringLiteral("B"), std::int64_t{0},
                         QString(), DbMissing{}, DbDateTime{2025, 1, 1, 0, 0, 0, 0}, QStringLiteral("kiosk"),
                         QStringLiteral("12"), QStringLiteral("in"), QStringLiteral("kiosk checkin")});
  }
  EXPECT_EQ(server_.query_value(checkin_, "SELECT COUNT(*) FROM patient_checkins").toLongLong(), 0);
  // The layer must not send a commit of its own accord while closing.
  EXPECT_TRUE(server_.events("commit").empty());
}

TEST_F(OdbcTest, AStatementRunsAgainAndAnUpdateOfNoRowIsNoError) {
  server_.exec(checkin_, "INSERT INTO pt_checkin_meta (_id, store_id, checkin_count) VALUES ('x', '12', 41)");
  auto connection = connect(checkin_);
  auto statement = connection->statement();
  const QString select = QStringLiteral("SELECT checkin_count FROM pt_checkin_meta WHERE store_id = ?");
  statement->execute(select, {QStringLiteral("12")});
  ASSERT_EQ(statement->columns().size(), 1u);
  EXPECT_EQ(statement->columns().front().name, QStringLiteral("checkin_count"));
  // One row is fetched and the result is not read to its end, which leaves the cursor open for the
  // next execute. ODBC answers an execute on an open cursor with an invalid cursor state.
  EXPECT_EQ(statement->fetch(), std::optional<std::vector<DbValue>>(std::vector<DbValue>{std::int64_t{41}}));
  // Executed again with the first result still open: the cursor is closed first.
  statement->execute(select, {QStringLiteral("99")});
  EXPECT_EQ(statement->fetch(), std::nullopt);
  // ODBC reports an UPDATE that matches no row as "no data" instead of plain success; the layer
  // must not turn that into an OdbcError. Store 99 does not exist, so this statement takes that
  // path.
  statement->execute(QStringLiteral("UPDATE pt_checkin_meta SET checkin_count = ? WHERE store_id = ?"),
                     {std::int64_t{5}, QStringLiteral("99")});
  // The column list belongs to the latest statement: the one from the SELECT must not linger after
  // an UPDATE.
  EXPECT_TRUE(statement->columns().empty());
}

TEST_F(OdbcTest, FailuresCarryTheirSqlstateAndMessage) {
  // A server that can be reached but has no pharmacy database, which keeps "unknown database"
  // apart from "unknown server".
  server_.add_server(QStringLiteral("empty-server"));
  StandinDatabase unknown_server = store_;
  unknown_server.host = QStringLiteral("no-such-server");
  StandinDatabase unknown_database = store_;
  unknown_database.host = QStringLiteral("empty-server");
  StandinDatabase wrong_password = store_;
  wrong_password.password = QStringLiteral("wrong");
  const struct {
    const char* label;
    // The lambdas capture by reference and run only in the loop below, while the altered copies of
    // store_ are still alive.
    std::function<void()> call;
    const char* sqlstate;
    const char* message_part;
  } cases[] = {
      {"unknown server", [&] { connect(unknown_server); }, "08001", ""},
      // A store PC without the driver installed: the driver manager's own failure, no crash.
      // Windows' driver manager says IM002; unixODBC takes an unknown name for a library path
      // and says 01000 "Can't open lib".
      {"driver not installed",
       [&] { OdbcConnection::connect(StandinServer::connection_string(store_, QStringLiteral("No Such Driver 99"))); },
       "IM002|01000", ""},
      {"unknown database", [&] { connect(unknown_database); }, "42000", "Cannot open database \"pharmacy\""},
      {"wrong password", [&] { connect(wrong_password); }, "28000", "Login failed for user 'kiosk'."},
      {"unknown statement", [&] { connect(store_)->statement()->execute(QStringLiteral("SELECT 1")); }, "42000",
       "Incorrect syntax"},
      {"letters against a number",
       [&] {
         auto c = connect(store_);
         c->statement()->execute(kPatientByNumber, {QStringLiteral("abc")});
       },
       "22018", "Conversion failed when converting the nvarchar value 'abc' to data type int."},
      {"fetch without a result",
       [&] {
         auto c = connect(checkin_);
         auto s = c->statement();
         s->execute(QStringLiteral("UPDATE pt_checkin_meta SET checkin_count = ? WHERE store_id = ?"),
                    {std::int64_t{1}, QStringLiteral("1")});
         // The UPDATE succeeded but opened no cursor, so it is this fetch that fails, with ODBC's
         // state for an invalid cursor.
         s->fetch();
       },
       "24000", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const OdbcDiagnostic diagnostic = failure_of(c.call);
    ASSERT_FALSE(diagnostic.records.empty());
    // One SQLSTATE, or alternatives separated by '|' where driver managers differ.
    const QStringList sqlstates = QString::fromLatin1(c.sqlstate).split(QLatin1Char('|'));
    EXPECT_TRUE(sqlstates.contains(diagnostic.sqlstate())) << diagnostic.text().toStdString();
    EXPECT_TRUE(diagnostic.records.front().message.contains(QLatin1String(c.message_part)))
        << diagnostic.text().toStdString();
    // The joined text has to open with the same record that sqlstate() reports.
    EXPECT_TRUE(diagnostic.text().startsWith(QLatin1Char('[') + diagnostic.sqlstate() + QLatin1String("] ")))
        << diagnostic.text().toStdString();
    // Checked after each case as well as in TearDown, so that a connection leaked on a failure
    // path is reported under that case's label.
    EXPECT_EQ(server_.open_connections(), 0);
  }
}

TEST_F(OdbcTest, ADriversLongMessageIsCutBeforeItIsKept) {
  // The server quotes the value it could not convert: as long as what was sent.
  const QString value(5000, QLatin1Char('x'));
  const OdbcDiagnostic diagnostic = failure_of([&] {
    auto c = connect(store_);
    c->statement()->execute(kPatientByNumber, {value});
  });
  ASSERT_FALSE(diagnostic.records.empty());
  // The number of records is capped as well as the length of each message.
  ASSERT_LE(diagnostic.records.size(), static_cast<std::size_t>(kMostDiagnosticRecords));
  const QString& message = diagnostic.records.front().message;
  EXPECT_TRUE(message.startsWith(QLatin1String("Conversion failed when converting the nvarchar value 'xxx")))
      << message.left(200).toStdString();
  // The limit counts the characters kept from the driver; the three dots that mark the cut come on
  // top of it.
  EXPECT_EQ(message.size(), kDiagnosticMessageCharacters + 3);
  EXPECT_TRUE(message.endsWith(QLatin1String("...")));
}

TEST_F(OdbcTest, DiagnosticTextJoinsEveryRecord) {
  OdbcDiagnostic diagnostic;
  // Built by hand, without a server. Records keep their order and are joined by "; ", and the
  // number in the middle, such as 5701, does not appear in the text.
  diagnostic.records = {{QStringLiteral("08S01"), 0, QStringLiteral("Communication link failure")},
                        {QStringLiteral("01000"), 5701, QStringLiteral("Changed database context")}};
  EXPECT_EQ(diagnostic.text(), QStringLiteral("[08S01] Communication link failure; [01000] Changed database context"));
  EXPECT_EQ(OdbcError(diagnostic).what(), diagnostic.text().toStdString());
  // A diagnostic without records must give an empty state instead of reaching for a first record.
  EXPECT_EQ(OdbcDiagnostic{}.sqlstate(), QString());
}

}  // namespace
}  // namespace kiosk
