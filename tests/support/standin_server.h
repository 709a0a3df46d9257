#pragma once
// StandinServer: a private SQL Server stand-in for one test. It creates a temporary root folder
// of servers and databases (tools/sqlserver-standin), points the stand-in driver at it and
// removes it again when destroyed. Every database test builds one of these.
//
// Lifetime and environment. The constructor sets, for the whole process:
//   ODBCSYSINI               a folder in the build tree whose odbcinst.ini registers the
//                            stand-in driver as "ODBC Driver 18 for SQL Server" and "SQL Server"
//                            (the same folder for every test: unixODBC reads the variable once,
//                            at the process's first ODBC call, so construct the fixture before
//                            anything touches ODBC);
//   SQLSERVER_STANDIN_ROOT   the temporary root;
//   SQLSERVER_STANDIN_EVENTS root/events.jsonl, the driver's events file.
// The destructor clears the last two (and SQLSERVER_STANDIN_LATENCY_MS if set_latency_ms set
// it). Use one StandinServer at a time per process.
//
// Pooling::on registers the driver in another folder whose odbcinst.ini also turns on unixODBC's
// connection pooling (Pooling = Yes, CPTimeout 600). Like ODBCSYSINI itself it holds for the
// whole process from its first ODBC call, so a test executable is either pooled or not; pooled
// connections stay open at the driver after their owner disconnects (open_connections counts
// them).
//
// Under a runner that exported the driver's environment before the process started (under Wine
// the host's unixODBC and the Linux driver see only the Unix environment the process began
// with), KIOSK_STANDIN_ROOT names the root the runner exported as SQLSERVER_STANDIN_ROOT: the
// fixture empties that folder and uses it, sets no variable, and writes the latency into the
// root's latency_ms file; KIOSK_STANDIN_PROCESS_ID is then the process id the driver sees.
// Such a runner also chooses the driver manager's pooling, before the process starts, and says
// which in KIOSK_STANDIN_POOLING ("on" or "off"); a test executable that constructs the fixture
// with Pooling::on asks its runner for pooling through its ctest property (kiosk_add_test's
// ODBC_POOLING). Whenever KIOSK_STANDIN_POOLING is set and differs from the fixture's Pooling,
// the constructor throws, naming both.
//
// Typical use:
//   StandinServer server;
//   StandinDatabase store = server.add_store_database();          // empty schema plus a login
//   server.exec(store, "INSERT INTO PATIENT (PATIENTNO, FNAME) VALUES (1, 'Ana')");
//   config["stores"]["101"] = server.config_section(store);       // host/database/user/password
//   ... run the code under test ...
//   EXPECT_EQ(server.open_connections(), 0);
//   EXPECT_EQ(server.events("execute").size(), 1u);
//
// Stored values: DATETIME columns hold the text 'YYYY-MM-DD HH:MM:SS[.fff]' (local time; any
// form SQL Server accepts, such as 'MM/DD/YYYY', reads back too, but the look-ups by date of
// birth find only the 'YYYY-MM-DD...' form), DATE columns 'YYYY-MM-DD'.
// Failures of the fixture itself (a file that cannot be written, SQL that SQLite rejects)
// throw std::runtime_error with SQLite's message, which fails the test that caused them.

#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace kiosk::testing {

// One database on one stand-in server and the login that opens it.
struct StandinDatabase {
  QString host;
  QString database;
  QString user;
  QString password;
};

class StandinServer {
 public:
  enum class Schema { store, checkin, empty };

  enum class Pooling { off, on };

  explicit StandinServer(Pooling pooling = Pooling::off);
  ~StandinServer();
  StandinServer(const StandinServer&) = delete;
  StandinServer& operator=(const StandinServer&) = delete;

  // Creates ROOT/host/database.sqlite with `schema` (plus the stand-in's _standin_logins and
  // _standin_faults tables) and one login. The server folder is created when missing.
  StandinDatabase add_database(Schema schema, const QString& host, const QString& database,
                               const QString& user = "kiosk", const QString& password = "Kiosk-Test-1");
  // A store database "pharmacy" on host "store-server" (or as given).
  StandinDatabase add_store_database(const QString& host = "store-server", const QString& database = "pharmacy");
  // The check-in database "checkins" on host "checkin-server" (or as given).
  StandinDatabase add_checkin_database(const QString& host = "checkin-server",
                                       const QString& database = "checkins");
  // A server folder without databases: connects reach it and fail on the database (42000).
  void add_server(const QString& host);
  // Another login of an existing database.
  void add_login(const StandinDatabase& database, const QString& user, const QString& password);
  // Fills a store or check-in database with the demo data set (tools/sqlserver-standin/demo).
  void load_demo_data(const StandinDatabase& database, Schema schema);

  // Runs SQLite SQL (one or more statements) directly on the database file, outside the driver.
  void exec(const StandinDatabase& database, const QString& sql);
  // Rows of a SQLite query on the database, each value as QVariant (NULL as an invalid
  // QVariant, integers as qlonglong, reals as double, text as QString).
  std::vector<std::vector<QVariant>> query(const StandinDatabase& database, const QString& sql) const;
  // The first column of the first row of `sql`, or an invalid QVariant when there is no row.
  QVariant query_value(const StandinDatabase& database, const QString& sql) const;

  // Makes statements whose text contains `pattern` (or connects: "CONNECT", commits: "COMMIT")
  // fail with `sqlstate` and `message`, `remaining` times (-1: always).
  void add_fault(const StandinDatabase& database, const QString& pattern, const QString& sqlstate,
                 const QString& message, int remaining = -1);
  // Makes the connects (pattern "CONNECT") or the statements whose text contains `pattern` take
  // `milliseconds` first, within their login or query time-out (beyond it they fail with HYT00),
  // `remaining` times (-1: always), after letting the first `pass_first` of them go through.
  void add_delay(const StandinDatabase& database, const QString& pattern, int milliseconds, int remaining = -1,
                 int pass_first = 0);
  // The server at `host` writes decimals below one the way Microsoft's drivers do: ".50".
  void write_decimals_without_leading_zero(const QString& host);
  // Every connect to `host` first waits `milliseconds` (ROOT/host/connect_delay_ms); a server
  // folder with a delay and no database stands for an unreachable server (08001 after the wait).
  void set_connect_delay(const QString& host, int milliseconds);
  // SQLSERVER_STANDIN_LATENCY_MS: the delay added to every round trip.
  void set_latency_ms(int milliseconds);
  // The server restarts: every connection made to `host` before this is lost (its open
  // transaction rolled back, SQL_ATTR_CONNECTION_DEAD true, each round trip failing with 08S01).
  void restart_server(const QString& host);

  // The events file's lines, parsed, in order (all processes that wrote to it).
  std::vector<QJsonObject> events() const;
  // Only the events whose "event" member is `kind` ("connect", "connect_failed", "disconnect",
  // "execute", "commit", "rollback").
  std::vector<QJsonObject> events(const QString& kind) const;
  // The texts of the statements executed, in order.
  QStringList executed_texts() const;
  // Connections of this process still open, as the driver's last event reports them (0 when
  // there was no event).
  int open_connections() const;
  void clear_events();

  // host/database/user/password as a configuration section ("checkin" or an entry of "stores").
  nlohmann::ordered_json config_section(const StandinDatabase& database) const;
  // "DRIVER={driver};SERVER=..;DATABASE=..;UID=..;PWD=.." for direct ODBC use.
  static QString connection_string(const StandinDatabase& database,
                                   const QString& driver = "ODBC Driver 18 for SQL Server");

  QString root() const { return root_path_; }
  QString events_path() const;
  QString database_path(const StandinDatabase& database) const;
  static QString driver_path();

 private:
  std::optional<QTemporaryDir> owned_root_;  // empty when the runner named the root
  QString root_path_;
  bool latency_set_ = false;
};

}  // namespace kiosk::testing
