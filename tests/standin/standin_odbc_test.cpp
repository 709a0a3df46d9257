// The stand-in driver through unixODBC with the raw ODBC API, as the kiosk's database layer
// uses it: Unicode entry points, SQL_C_WCHAR buffers with byte lengths, text read in pieces,
// typed values, diagnostics through the driver manager, rollback on disconnect. Also the
// StandinServer fixture itself.
#include "support/standin_server.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>  // the Windows ODBC headers need its types
#endif
#include <sql.h>
#include <sqlext.h>

// ODBC 3.8's attribute, which mingw-w64's headers do not have yet (values as in the ODBC headers).
#ifndef SQL_ATTR_RESET_CONNECTION
#define SQL_ATTR_RESET_CONNECTION 116
// Defined together with the attribute above, so headers that already have the attribute are
// expected to bring this value as well.
#define SQL_RESET_CONNECTION_YES 1UL
#endif

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace kiosk::testing {
namespace {

// Gives UTF-16 in a writable, terminated buffer. The ODBC calls take non-const pointers, so
// callers keep the result in a local variable and pass its data().
std::u16string wide(const QString& text) { return text.toStdU16String(); }

// Takes a length in bytes, as SQLGetData reports it, and halves it to UTF-16 units. Callers that
// hold a character count must double it first.
QString from_wide(const SQLWCHAR* text, SQLLEN bytes) {
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), static_cast<qsizetype>(bytes / 2));
}

// The default value, with an empty sqlstate, stands for success, which is why tests compare
// sqlstate with "" after a call that should work.
struct Diagnostic {
  QString sqlstate;
  SQLINTEGER native = 0;
  QString message;
};

// Reads only the first record of the handle. It must run before another ODBC call on that handle,
// because such a call discards the records.
Diagnostic first_diagnostic(SQLSMALLINT type, SQLHANDLE handle) {
  SQLWCHAR state[6] = {};
  SQLWCHAR message[512] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  if (!SQL_SUCCEEDED(SQLGetDiagRecW(type, handle, 1, state, &native, message, 512, &length))) return {};
  // An SQLSTATE has five characters, hence the fixed 10 bytes. SQLGetDiagRecW counts the message
  // in characters, so that length is doubled.
  return {from_wide(state, 10), native, from_wide(message, length * 2)};
}

// One environment and connection, freed in order; enough of a client for these tests.
class Client {
 public:
  Client() {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
    // The ODBC version has to be set before a connection handle is allocated from the environment;
    // the driver manager refuses the allocation otherwise.
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
  }
  // Frees from the inside out: statement, link, connection handle, environment. A connection
  // handle cannot be freed while connected, and connected_ avoids a disconnect after a failed
  // connect.
  ~Client() {
    if (stmt_ != SQL_NULL_HANDLE) SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
    if (connected_) SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
  }
  // The class owns raw handles, so a copy would free them twice.
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Connects with autocommit off; the diagnostic on failure.
  Diagnostic connect(const QString& connection_string) {
    std::u16string text = wide(connection_string);
    SQLRETURN rc = SQLDriverConnectW(dbc_, nullptr, reinterpret_cast<SQLWCHAR*>(text.data()), SQL_NTS, nullptr, 0,
                                     nullptr, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) return first_diagnostic(SQL_HANDLE_DBC, dbc_);
    connected_ = true;
    // From here on, writes stay in an open transaction until commit(). The rollback tests depend
    // on this.
    SQLSetConnectAttrW(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt_);
    return {};
  }
  // Deliberately does not end the transaction first, so the server has to deal with uncommitted
  // work. Resetting stmt_ and connected_ keeps the destructor from releasing the same things
  // again.
  void disconnect() {
    SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
    stmt_ = SQL_NULL_HANDLE;
    SQLDisconnect(dbc_);
    connected_ = false;
  }
  // ASSERT_EQ needs a function returning void, and on failure it leaves only this method, not the
  // calling test.
  void commit() { ASSERT_EQ(SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_COMMIT), SQL_SUCCESS); }

  // Prepares and runs `sql` with the parameters bound so far; the diagnostic on failure.
  Diagnostic execute(const QString& sql) {
    // Closes a result set left open by the previous statement, which would otherwise block the new
    // one. Parameters that are already bound survive this call.
    SQLFreeStmt(stmt_, SQL_CLOSE);
    std::u16string text = wide(sql);
    SQLRETURN rc = SQLPrepareW(stmt_, reinterpret_cast<SQLWCHAR*>(text.data()), SQL_NTS);
    if (SQL_SUCCEEDED(rc)) rc = SQLExecute(stmt_);
    // Taken before the SQLFreeStmt below, which would clear the diagnostic records.
    Diagnostic diagnostic = SQL_SUCCEEDED(rc) ? Diagnostic{} : first_diagnostic(SQL_HANDLE_STMT, stmt_);
    // Bindings last for one execution only. Each execute() with markers therefore needs fresh
    // SQLBindParameter calls, and no pointer to a caller's local buffer stays behind on the
    // statement.
    SQLFreeStmt(stmt_, SQL_RESET_PARAMS);
    return diagnostic;
  }
  // The handle still belongs to the client: callers bind and fetch with it but must not free it,
  // and it is null until connect() has succeeded.
  SQLHSTMT stmt() const { return stmt_; }
  SQLHDBC dbc() const { return dbc_; }

 private:
  SQLHENV env_ = SQL_NULL_HANDLE;
  SQLHDBC dbc_ = SQL_NULL_HANDLE;
  SQLHSTMT stmt_ = SQL_NULL_HANDLE;
  bool connected_ = false;
};

class StandinOdbc : public ::testing::Test {
 protected:
  // GoogleTest runs this before each test, so each one starts with its own server, a store
  // database holding the demo data and a check-in database to which no demo data is loaded.
  void SetUp() override {
    store_ = server_.add_store_database();
    server_.load_demo_data(store_, StandinServer::Schema::store);
    checkin_ = server_.add_checkin_database();
  }

  StandinServer server_;
  StandinDatabase store_;
  StandinDatabase checkin_;
};

const QString kByNumber = "SELECT * FROM PATIENT WHERE PATIENTNO = ?";
// The eleven markers follow the column order, and the tests bind by that position: 4 is the
// patient number, 6 the count and 7 the time.
const QString kInsertCheckin =
    "INSERT INTO patient_checkins (PMSS_DOB, PMSS_FNAME, PMSS_LNAME, PMSS_PATIENTNO, PMSS_PHONE, checkin_count, "
    "checkin_time, source, store_id, status, reason)\nVALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

TEST_F(StandinOdbc, WideTextWithByteLengthsRoundTripsAndReadsInPieces) {
  // A name outside the Basic Multilingual Plane, so that surrogate pairs are crossed, written
  // through the driver with an explicit byte length that excludes trailing garbage.
  const QString name = QString::fromUtf8("王小明 😀 Zoë");
  Client client;
  ASSERT_EQ(client.connect(StandinServer::connection_string(checkin_)).sqlstate, "");
  // Holds only the text parameters, so the positions shift: entries 0 to 2 go to markers 1 to 3,
  // entry 3 to marker 5 and entries 4 to 7 to markers 8 to 11.
  std::vector<std::u16string> texts = {wide("02/14/1990"), wide(name) + u"GARBAGE", wide("Núñez"), wide(""),
                                       wide("kiosk"), wide("101"), wide("in"), wide("kiosk checkin")};
  std::vector<SQLLEN> lengths;
  for (const auto& t : texts) lengths.push_back(static_cast<SQLLEN>(t.size() * 2));
  // Cuts the length back to the name alone: 10 UTF-16 units, 20 bytes, although the buffer holds
  // 17 units. A driver that read up to the terminator would store GARBAGE too.
  lengths[1] = static_cast<SQLLEN>(wide(name).size() * 2);
  SQLBIGINT patient = 1001;
  // This indicator makes the parameter NULL, so marker 6 can be bound with a null data pointer.
  SQLLEN null_indicator = SQL_NULL_DATA;
  SQLLEN fixed = 0;
  // The last member counts nanoseconds, so 250000000 is a quarter of a second and reads back as
  // .250.
  SQL_TIMESTAMP_STRUCT now{2025, 3, 1, 9, 15, 30, 250000000};
  SQLHSTMT s = client.stmt();
  auto bind_text = [&](SQLUSMALLINT n, std::size_t i) {
    // ODBC keeps these pointers and reads them only at execution. texts and lengths must therefore
    // stay alive and must not be resized between this call and execute().
    SQLBindParameter(s, n, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 50, 0, texts[i].data(), lengths[i], &lengths[i]);
  };
  bind_text(1, 0);
  bind_text(2, 1);
  bind_text(3, 2);
  SQLBindParameter(s, 4, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &patient, 0, &fixed);
  bind_text(5, 3);
  SQLBindParameter(s, 6, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, nullptr, 0, &null_indicator);
  SQLBindParameter(s, 7, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23, 3, &now, 0, &fixed);
  // Subtracting 4 skips the three non-text parameters: marker 8 takes texts[4], "kiosk", and
  // marker 11 takes texts[7].
  for (SQLUSMALLINT n = 8; n <= 11; ++n) bind_text(n, n - 4u);
  ASSERT_EQ(client.execute(kInsertCheckin).sqlstate, "");
  // Without the commit the row would remain in this client's transaction and the checks through
  // the server would not find it.
  client.commit();

  EXPECT_EQ(server_.query_value(checkin_, "SELECT PMSS_FNAME FROM patient_checkins").toString(), name);
  EXPECT_EQ(server_.query_value(checkin_, "SELECT PMSS_PHONE FROM patient_checkins").toString(), "");
  EXPECT_FALSE(server_.query_value(checkin_, "SELECT checkin_count FROM patient_checkins").isValid());
  EXPECT_EQ(server_.query_value(checkin_, "SELECT checkin_time FROM patient_checkins").toString(),
            "2025-03-01 09:15:30.250");

  // Read back through the store's lookup after putting the name there, three characters at a time.
  server_.exec(store_, "UPDATE PATIENT SET FNAME = '" + name + "' WHERE PATIENTNO = 1001");
  Client reader;
  ASSERT_EQ(reader.connect(StandinServer::connection_string(store_)).sqlstate, "");
  std::u16string number = wide("1001");
  // SQL_NTS tells the driver to read up to the terminator, so the buffer length in the bind call
  // can be 0.
  SQLLEN number_length = SQL_NTS;
  SQLBindParameter(reader.stmt(), 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 10, 0, number.data(), 0,
                   &number_length);
  ASSERT_EQ(reader.execute(kByNumber).sqlstate, "");
  ASSERT_EQ(SQLFetch(reader.stmt()), SQL_SUCCESS);
  QString assembled;
  // Room for three UTF-16 units and the terminator that is written after each piece. SQLGetData is
  // given the size in bytes, hence sizeof.
  SQLWCHAR piece[4];
  SQLLEN indicator = 0;
  SQLRETURN rc = SQL_SUCCESS;
  int pieces = 0;
  // Repeated calls for the same column continue where the last one stopped. Once the text has been
  // delivered in full, the next call returns SQL_NO_DATA and ends the loop.
  while ((rc = SQLGetData(reader.stmt(), 2, SQL_C_WCHAR, piece, sizeof piece, &indicator)) != SQL_NO_DATA) {
    ASSERT_TRUE(SQL_SUCCEEDED(rc));
    if (pieces++ == 0) {
      EXPECT_EQ(indicator, static_cast<SQLLEN>(wide(name).size() * 2));  // the whole length first
    }
    // A piece that does not finish the text reports truncation, 01004; the last piece returns
    // plain SQL_SUCCESS.
    if (rc == SQL_SUCCESS_WITH_INFO) {
      EXPECT_EQ(first_diagnostic(SQL_HANDLE_STMT, reader.stmt()).sqlstate, "01004");
    }
    // Reads up to the terminator, because the indicator gives what was left before the call and
    // not the size of this piece.
    assembled += QString::fromUtf16(reinterpret_cast<const char16_t*>(piece));
  }
  EXPECT_EQ(assembled, name);
  // Ten units in threes make four pieces: 3, 3, 3 and 1.
  EXPECT_GT(pieces, 3);
}

TEST_F(StandinOdbc, ColumnsHaveTheTypesOfTheirDeclaredTypesAndConvertToEachCType) {
  Client client;
  ASSERT_EQ(client.connect(StandinServer::connection_string(store_)).sqlstate, "");
  std::u16string number = wide("1001");
  SQLLEN nts = SQL_NTS;
  SQLBindParameter(client.stmt(), 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 10, 0, number.data(), 0, &nts);
  ASSERT_EQ(client.execute(kByNumber).sqlstate, "");
  SQLHSTMT s = client.stmt();

  struct Column {
    const char* name;
    SQLSMALLINT type;
  };
  const Column expected[] = {{"PATIENTNO", SQL_INTEGER}, {"DOB", SQL_TYPE_TIMESTAMP}, {"PHONE", SQL_WVARCHAR},
                             {"BALANCE", SQL_DECIMAL},   {"LASTVISIT", SQL_TYPE_DATE}, {"SEX", SQL_WVARCHAR}};
  SQLSMALLINT count = 0;
  SQLNumResultCols(s, &count);
  std::map<QString, SQLUSMALLINT> index;
  std::map<QString, SQLSMALLINT> types;
  // ODBC numbers result columns from 1. Mapping names to numbers here keeps the later reads
  // independent of the column order behind SELECT *.
  for (SQLUSMALLINT i = 1; i <= count; ++i) {
    SQLWCHAR name[64];
    SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    SQLDescribeColW(s, i, name, 64, &length, &type, &size, &digits, &nullable);
    index[from_wide(name, length * 2)] = i;
    types[from_wide(name, length * 2)] = type;
  }
  for (const Column& c : expected) {
    SCOPED_TRACE(c.name);
    // A column missing from the result would be looked up as type 0, which matches none of the
    // expected types, so it fails here too.
    EXPECT_EQ(types[c.name], c.type);
  }

  ASSERT_EQ(SQLFetch(s), SQL_SUCCESS);
  SQLBIGINT patient = 0;
  SQLLEN ind = 0;
  // The column is a 32-bit integer but is read into a 64-bit one, so the driver has to convert and
  // fill all eight bytes.
  EXPECT_EQ(SQLGetData(s, index["PATIENTNO"], SQL_C_SBIGINT, &patient, 0, &ind), SQL_SUCCESS);
  EXPECT_EQ(patient, 1001);
  SQL_TIMESTAMP_STRUCT dob{};
  EXPECT_EQ(SQLGetData(s, index["DOB"], SQL_C_TYPE_TIMESTAMP, &dob, 0, &ind), SQL_SUCCESS);
  EXPECT_EQ((std::vector<int>{dob.year, dob.month, dob.day, dob.hour, dob.minute}),
            (std::vector<int>{1985, 3, 7, 14, 30}));
  SQL_DATE_STRUCT last_visit{};
  EXPECT_EQ(SQLGetData(s, index["LASTVISIT"], SQL_C_TYPE_DATE, &last_visit, 0, &ind), SQL_SUCCESS);
  EXPECT_EQ((std::vector<int>{last_visit.year, last_visit.month, last_visit.day}), (std::vector<int>{2025, 1, 15}));
  char balance[16] = {};
  EXPECT_EQ(SQLGetData(s, index["BALANCE"], SQL_C_CHAR, balance, sizeof balance, &ind), SQL_SUCCESS);
  // The text keeps the two decimals of the column's scale, so 12.5 appears as "12.50".
  EXPECT_STREQ(balance, "12.50");
  double balance_number = 0;
  // A column already read in full has no more data, whatever the C type (ODBC's rule).
  EXPECT_EQ(SQLGetData(s, index["BALANCE"], SQL_C_DOUBLE, &balance_number, 0, &ind), SQL_NO_DATA);
  SQLWCHAR dob_text[32];
  EXPECT_EQ(SQLGetData(s, index["DOB"], SQL_C_WCHAR, dob_text, sizeof dob_text, &ind), SQL_SUCCESS);
  // ind is in bytes: the 23 characters, with three digits of fraction, come to 46.
  EXPECT_EQ(from_wide(dob_text, ind), "1985-03-07 14:30:00.000");
  SQLWCHAR none[8];
  server_.exec(store_, "UPDATE PATIENT SET PHONE = NULL WHERE PATIENTNO = 1001");
  // The statement has a marker, but the previous execute() cleared the bindings, so this must fail
  // with 07002. It also shows that the same statement handle can be bound and used again
  // afterwards.
  ASSERT_EQ(client.execute("SELECT COUNT(*) FROM CLAIMS WHERE STATUS = 'U' AND PATIENTNO = ?").sqlstate, "07002");
  SQLBindParameter(s, 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 10, 0, number.data(), 0, &nts);
  ASSERT_EQ(client.execute(kByNumber).sqlstate, "");
  ASSERT_EQ(SQLFetch(s), SQL_SUCCESS);
  EXPECT_EQ(SQLGetData(s, index["PHONE"], SQL_C_WCHAR, none, sizeof none, &ind), SQL_SUCCESS);
  // For NULL the read itself succeeds and only the indicator tells; the buffer holds nothing to
  // look at.
  EXPECT_EQ(ind, SQL_NULL_DATA);
  // Works again because the lookup was executed anew, which makes each column of the new row
  // unread.
  EXPECT_EQ(SQLGetData(s, index["BALANCE"], SQL_C_DOUBLE, &balance_number, 0, &ind), SQL_SUCCESS);
  EXPECT_DOUBLE_EQ(balance_number, 12.5);
  EXPECT_EQ(SQLFetch(s), SQL_NO_DATA);
}

// A server folder with the switch writes decimals below one as Microsoft's drivers do, in both
// text forms; numbers read the same either way.
TEST_F(StandinOdbc, ServerSwitchWritesDecimalsWithoutTheirLeadingZero) {
  server_.exec(store_, "UPDATE PATIENT SET BALANCE = 0.5 WHERE PATIENTNO = 1001");
  server_.exec(store_, "UPDATE PATIENT SET BALANCE = -0.25 WHERE PATIENTNO = 1002");
  server_.write_decimals_without_leading_zero(store_.host);
  struct Case {
    const char* patient;
    const char* text;
    double number;
  };
  // The two decimals of the scale remain, so 0.5 becomes ".50", and the minus sign comes directly
  // before the point in "-.25".
  const Case cases[] = {{"1001", ".50", 0.5}, {"1002", "-.25", -0.25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.patient);
    Client client;
    ASSERT_EQ(client.connect(StandinServer::connection_string(store_)).sqlstate, "");
    std::u16string number = wide(c.patient);
    SQLLEN nts = SQL_NTS;
    // Each read runs the lookup again: a column read in full has no more data.
    const auto run_lookup = [&] {
      // execute() drops the bindings, so each run binds again. number and nts are captured by
      // reference and have to outlive the calls.
      SQLBindParameter(client.stmt(), 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 10, 0, number.data(), 0, &nts);
      return client.execute(kByNumber).sqlstate.isEmpty() && SQLFetch(client.stmt()) == SQL_SUCCESS;
    };
    ASSERT_TRUE(run_lookup());
    SQLUSMALLINT balance_column = 0;
    SQLSMALLINT count = 0;
    SQLNumResultCols(client.stmt(), &count);
    for (SQLUSMALLINT i = 1; i <= count; ++i) {
      SQLWCHAR name[64];
      SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
      SQLULEN size = 0;
      SQLDescribeColW(client.stmt(), i, name, 64, &length, &type, &size, &digits, &nullable);
      if (from_wide(name, length * 2) == "BALANCE") balance_column = i;
    }
    // Result columns start at 1, so 0 can only mean that BALANCE was not found.
    ASSERT_NE(balance_column, 0);
    char narrow[16] = {};
    SQLLEN indicator = 0;
    EXPECT_EQ(SQLGetData(client.stmt(), balance_column, SQL_C_CHAR, narrow, sizeof narrow, &indicator), SQL_SUCCESS);
    EXPECT_STREQ(narrow, c.text);
    ASSERT_TRUE(run_lookup());
    SQLWCHAR text[16];
    EXPECT_EQ(SQLGetData(client.stmt(), balance_column, SQL_C_WCHAR, text, sizeof text, &indicator), SQL_SUCCESS);
    EXPECT_EQ(from_wide(text, indicator), c.text);
    ASSERT_TRUE(run_lookup());
    double value = 0;
    EXPECT_EQ(SQLGetData(client.stmt(), balance_column, SQL_C_DOUBLE, &value, 0, &indicator), SQL_SUCCESS);
    EXPECT_DOUBLE_EQ(value, c.number);
  }
}

TEST_F(StandinOdbc, DiagnosticsReachTheApplicationWithTheirSqlstate) {
  struct Case {
    const char* label;
    StandinDatabase where;
    const char* sqlstate;
    SQLINTEGER native;
    const char* message;
  };
  // A null message means that the text is not compared. The cases fail at successive stages,
  // namely finding the server, logging in and opening the database, each with its own SQLSTATE and
  // native code.
  const Case cases[] = {
      {"unknown server", {"nowhere", "pharmacy", "kiosk", "Kiosk-Test-1"}, "08001", 53, nullptr},
      {"unknown database", {"store-server", "other", "kiosk", "Kiosk-Test-1"}, "42000", 4060,
       "Cannot open database \"other\" requested by the login. The login failed."},
      {"wrong password", {"store-server", "pharmacy", "kiosk", "nope"}, "28000", 18456,
       "Login failed for user 'kiosk'."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Client client;
    Diagnostic d = client.connect(StandinServer::connection_string(c.where, "SQL Server"));
    EXPECT_EQ(d.sqlstate, c.sqlstate);
    EXPECT_EQ(d.native, c.native);
    if (c.message != nullptr) {
      EXPECT_EQ(d.message, c.message);
    }
    // The same state is read again through the other diagnostic call. SQLGetDiagFieldW measures in
    // bytes, so sizeof goes in and the returned length is used without doubling.
    SQLWCHAR state[6] = {};
    SQLSMALLINT length = 0;
    ASSERT_TRUE(SQL_SUCCEEDED(
        SQLGetDiagFieldW(SQL_HANDLE_DBC, client.dbc(), 1, SQL_DIAG_SQLSTATE, state, sizeof state, &length)));
    EXPECT_EQ(from_wide(state, length), c.sqlstate);
  }
  Client client;
  ASSERT_EQ(client.connect(StandinServer::connection_string(store_)).sqlstate, "");
  // Text that is no number for an integer column: binding succeeds, and the error appears on the
  // statement when it is executed.
  std::u16string bad = wide("abc");
  SQLLEN nts = SQL_NTS;
  SQLBindParameter(client.stmt(), 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 10, 0, bad.data(), 0, &nts);
  Diagnostic d = client.execute(kByNumber);
  EXPECT_EQ(d.sqlstate, "22018");
  EXPECT_EQ(d.message, "Conversion failed when converting the nvarchar value 'abc' to data type int.");
  EXPECT_EQ(client.execute("SELECT @@VERSION").sqlstate, "42000");
}

TEST_F(StandinOdbc, DisconnectWithoutCommitRollsBack) {
  Client client;
  ASSERT_EQ(client.connect(StandinServer::connection_string(checkin_)).sqlstate, "");
  std::u16string store = wide("101");
  SQLBIGINT next = 2;
  SQLLEN nts = SQL_NTS, fixed = 0;
  SQLBindParameter(client.stmt(), 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 20, 0, store.data(), 0, &nts);
  SQLBindParameter(client.stmt(), 2, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &next, 0, &fixed);
  ASSERT_EQ(client.execute("INSERT INTO pt_checkin_meta (_id, store_id, checkin_count) VALUES (NEWID(), ?, ?)").sqlstate,
            "");
  EXPECT_EQ(server_.open_connections(), 1);
  client.disconnect();
  // The insert succeeded before the link closed, so a count of 0 shows that the work was undone.
  // The event below confirms that the disconnect was the reason.
  EXPECT_EQ(server_.query_value(checkin_, "SELECT COUNT(*) FROM pt_checkin_meta").toInt(), 0);
  auto rollbacks = server_.events("rollback");
  ASSERT_EQ(rollbacks.size(), 1u);
  EXPECT_EQ(rollbacks.front().value("reason").toString(), "disconnect");
  EXPECT_EQ(server_.open_connections(), 0);
}

// What a pooling driver manager needs: a dead link is seen without a round trip, and a reset
// leaves nothing of the last user behind.
TEST_F(StandinOdbc, ALostLinkIsDeadAndAResetEndsTheLastUsersWork) {
  const auto dead = [](const Client& client) {
    // Starts at a value that is neither true nor false for this attribute, so an answer the driver
    // never wrote cannot pass for a dead link.
    SQLUINTEGER value = 99;
    EXPECT_EQ(SQLGetConnectAttrW(client.dbc(), SQL_ATTR_CONNECTION_DEAD, &value, 0, nullptr), SQL_SUCCESS);
    return value == SQL_CD_TRUE;
  };
  // Inserts one row without committing. The bound locals live until execute() has returned, which
  // is as long as the driver needs them.
  const auto write_counter = [](Client& client) {
    std::u16string store = wide("101");
    SQLBIGINT next = 2;
    SQLLEN nts = SQL_NTS, fixed = 0;
    SQLBindParameter(client.stmt(), 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 20, 0, store.data(), 0, &nts);
    SQLBindParameter(client.stmt(), 2, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &next, 0, &fixed);
    return client.execute("INSERT INTO pt_checkin_meta (_id, store_id, checkin_count) VALUES (NEWID(), ?, ?)");
  };
  // Counts through the server fixture and not through the client's link, so it still works once
  // that link is lost.
  const auto counters = [&] { return server_.query_value(checkin_, "SELECT COUNT(*) FROM pt_checkin_meta").toInt(); };

  {  // The server restarts under an open transaction: rolled back, dead, every round trip 08S01.
    Client client;
    ASSERT_EQ(client.connect(StandinServer::connection_string(checkin_)).sqlstate, "");
    EXPECT_FALSE(dead(client));
    ASSERT_EQ(write_counter(client).sqlstate, "");
    server_.restart_server(checkin_.host);
    EXPECT_TRUE(dead(client));
    EXPECT_EQ(counters(), 0);
    EXPECT_EQ(write_counter(client).sqlstate, "08S01");
    // The commit has to fail: success here would let a caller believe that rolled-back work was
    // saved.
    EXPECT_EQ(SQLEndTran(SQL_HANDLE_DBC, client.dbc(), SQL_COMMIT), SQL_ERROR);
    EXPECT_EQ(server_.events("connection_lost").size(), 1u);
  }
  {  // A communication failure under a statement takes the link with it.
    Client client;
    ASSERT_EQ(client.connect(StandinServer::connection_string(checkin_)).sqlstate, "");
    // The final 1 limits the fault to a single use, so the second failure below can only come from
    // the lost link.
    server_.add_fault(checkin_, "INSERT INTO pt_checkin_meta", "08S01", "Communication link failure", 1);
    EXPECT_EQ(write_counter(client).sqlstate, "08S01");
    EXPECT_TRUE(dead(client));
    EXPECT_EQ(write_counter(client).sqlstate, "08S01");  // the fault is used up; the link stays lost
  }
  {  // A reset rolls back the open transaction and switches autocommit back on.
    Client client;
    ASSERT_EQ(client.connect(StandinServer::connection_string(checkin_)).sqlstate, "");
    ASSERT_EQ(write_counter(client).sqlstate, "");
    ASSERT_TRUE(SQL_SUCCEEDED(SQLSetConnectAttrW(client.dbc(), SQL_ATTR_RESET_CONNECTION,
                                                  reinterpret_cast<SQLPOINTER>(SQL_RESET_CONNECTION_YES), 0)));
    EXPECT_EQ(counters(), 0);
    // Starts as 0, which is SQL_AUTOCOMMIT_OFF and also the state connect() set, so the check
    // passes only if the reset really switched it on.
    SQLUINTEGER autocommit = 0;
    SQLGetConnectAttrW(client.dbc(), SQL_ATTR_AUTOCOMMIT, &autocommit, 0, nullptr);
    EXPECT_EQ(autocommit, static_cast<SQLUINTEGER>(SQL_AUTOCOMMIT_ON));
    EXPECT_FALSE(dead(client));
    const auto rollbacks = server_.events("rollback");
    ASSERT_FALSE(rollbacks.empty());
    // The event list spans all three blocks of this test, so only its last rollback belongs to the
    // reset.
    EXPECT_EQ(rollbacks.back().value("reason").toString(), "reset");
  }
}

TEST_F(StandinOdbc, FixtureGivesConfigurationFaultsDelaysAndEvents) {
  EXPECT_EQ(server_.config_section(store_),
            (nlohmann::ordered_json{
                {"host", "store-server"}, {"database", "pharmacy"}, {"user", "kiosk"}, {"password", "Kiosk-Test-1"}}));
  // The name CONNECT aims the fault at connecting instead of at a statement. It is good for one
  // use, so the first client fails and the second gets through.
  server_.add_fault(store_, "CONNECT", "08S01", "Communication link failure", 1);
  {
    Client client;
    EXPECT_EQ(client.connect(StandinServer::connection_string(store_)).sqlstate, "08S01");
  }
  {
    Client client;
    EXPECT_EQ(client.connect(StandinServer::connection_string(store_)).sqlstate, "");
  }
  server_.set_connect_delay("down-server", 20);
  {
    Client client;
    EXPECT_EQ(client.connect(StandinServer::connection_string({"down-server", "x", "kiosk", "y"})).sqlstate,
              "08001");
  }
  auto connects = server_.events("connect");
  // One success against two failures: the injected fault and the unknown server. Each client's
  // block has ended by now, so its destructor has closed the link and no connection remains open.
  ASSERT_EQ(connects.size(), 1u);
  EXPECT_EQ(connects.front().value("user").toString(), "kiosk");
  EXPECT_EQ(server_.events("connect_failed").size(), 2u);
  EXPECT_EQ(server_.open_connections(), 0);
  server_.clear_events();
  EXPECT_TRUE(server_.events().empty());
}

}  // namespace
}  // namespace kiosk::testing
