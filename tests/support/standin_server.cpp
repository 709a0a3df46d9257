#include "support/standin_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

#include <sqlite3.h>

#include <memory>
#include <stdexcept>

namespace kiosk::testing {

namespace {

struct SqliteCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Sqlite = std::unique_ptr<sqlite3, SqliteCloser>;

struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using SqliteStatement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

Sqlite open_file(const QString& path, bool create) {
  sqlite3* raw = nullptr;
  // Without the create flag a missing file is an error, so a mistyped database name fails instead
  // of leaving an empty database behind.
  int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
  // SQLite takes UTF-8 file names on every platform (not the Windows code page).
  int rc = sqlite3_open_v2(path.toUtf8().constData(), &raw, flags, nullptr);
  // SQLite can hand back a handle even when opening fails, so it gets its owner before the check.
  // The handle is then closed on the throw, after its message has been copied.
  Sqlite db(raw);
  if (rc != SQLITE_OK) {
    throw std::runtime_error("Cannot open " + path.toStdString() + ": " + (raw ? sqlite3_errmsg(raw) : "no memory"));
  }
  // The driver may hold the file at the same moment (a test seeding while a connection is open).
  sqlite3_busy_timeout(db.get(), 10000);
  return db;
}

void exec_on(sqlite3* db, const QString& sql) {
  char* error = nullptr;
  // sqlite3_exec runs every statement in the text in turn. When one fails, the ones before it stay
  // applied unless the SQL opened a transaction itself.
  if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
    // The message is copied before sqlite3_free() releases the buffer it comes from.
    std::string message = error ? error : "unknown error";
    sqlite3_free(error);
    throw std::runtime_error("SQLite: " + message + " in: " + sql.toStdString());
  }
}

QString read_text(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("Cannot read " + path.toStdString());
  return QString::fromUtf8(file.readAll());
}

void write_if_changed(const QString& path, const QByteArray& content) {
  QFile existing(path);
  if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content) return;
  // Windows does not let a file be replaced while it is open, so the reading handle is closed
  // before the commit.
  existing.close();
  // Several test processes may write at once; the rename of QSaveFile keeps the file whole.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
    throw std::runtime_error("Cannot write " + path.toStdString());
  }
}

// Quotes a text as an SQL literal by doubling its single quotes: it's becomes 'it''s'. The inner
// QString is a copy, because replace() changes the string it is called on.
QString sql_text(const QString& text) { return "'" + QString(text).replace("'", "''") + "'"; }

QString schema_dir() { return QStringLiteral(KIOSK_STANDIN_SOURCE_DIR "/schema"); }

}  // namespace

QString StandinServer::driver_path() { return QStringLiteral(KIOSK_STANDIN_DRIVER_PATH); }

namespace {

// The driver's own process id, as it writes it into its events: this process's, unless the
// driver runs in a host beneath this process (under Wine the host's unixODBC loads the Linux
// build of the driver, which sees the Unix process id that the runner hands over).
qint64 driver_process_id() {
  bool ok = false;
  const qint64 given = qEnvironmentVariableIntValue("KIOSK_STANDIN_PROCESS_ID", &ok);
  // An unset variable, or one that is not a number, falls back to this process's own id.
  return ok ? given : QCoreApplication::applicationPid();
}

}  // namespace

// Settles the pooling mode and the root folder, then prepares the driver's environment if the root
// is the fixture's own. Throws when the runner's settings do not fit the test or a folder cannot
// be prepared.
StandinServer::StandinServer(Pooling pooling) {
  const bool pooled = pooling == Pooling::on;
  // The pooling a runner set up before this process started (a ctest property asks for it):
  // a test that needs one thing and gets the other would count its logins wrongly, so it fails
  // here, saying why.
  const QString runner_pooling = qEnvironmentVariable("KIOSK_STANDIN_POOLING");
  // Any value but "on" counts as off: a runner's "off" with Pooling::on compares false with true
  // and throws, while an unset variable accepts either mode.
  if (!runner_pooling.isEmpty() && (runner_pooling == QLatin1String("on")) != pooled) {
    throw std::runtime_error(std::string("This test needs the driver manager's connection pooling ") +
                             (pooled ? "on" : "off") + ", but its runner set KIOSK_STANDIN_POOLING=" +
                             runner_pooling.toStdString() + " (the test's ctest property)");
  }
  // A runner that set up the driver's environment before this process started (scripts/
  // test-windows: under Wine the host's unixODBC and the driver read the Unix environment,
  // which this process cannot change) names the root it exported; this fixture then uses that
  // folder, emptied, and leaves the environment alone.
  const QString given_root = qEnvironmentVariable("KIOSK_STANDIN_ROOT");
  if (!given_root.isEmpty()) {
    if (runner_pooling.isEmpty()) {
      throw std::runtime_error("The runner that named the stand-in root did not say whether it pooled "
                               "connections (KIOSK_STANDIN_POOLING)");
    }
    QDir root(given_root);
    // removeRecursively() deletes the folder itself along with everything in it, so mkpath() has
    // to create it again. The runner must name a folder whose contents can be lost.
    if (!root.removeRecursively() || !QDir().mkpath(given_root)) {
      throw std::runtime_error("Cannot empty the stand-in root " + given_root.toStdString());
    }
    root_path_ = root.absolutePath();
    // owned_root_ stays empty on this path, which set_latency_ms() and the destructor later read
    // as "the runner's root".
    return;
  }
  owned_root_.emplace();
  if (!owned_root_->isValid()) throw std::runtime_error("Cannot create a temporary folder for the stand-in");
  root_path_ = owned_root_->path();
  // Pooled and unpooled runs use separate folders, so test processes of the two kinds never
  // overwrite each other's odbcinst.ini.
  const QString odbc_dir = QStringLiteral(KIOSK_STANDIN_ODBCSYSINI_DIR) + (pooled ? "-pooled" : "");
  QDir().mkpath(odbc_dir);
  QByteArray ini = pooled ? "[ODBC]\nPooling = Yes\n\n" : "";
  for (const char* name : {"ODBC Driver 18 for SQL Server", "SQL Server"}) {
    ini += QByteArray("[") + name + "]\n";
    ini += "Description = SQL Server stand-in over SQLite (tests)\n";
    ini += "Driver = " + QFile::encodeName(driver_path()) + "\n";
    // Keeps the driver loaded between connections (cheaper connects, one connection count).
    ini += "DontDLClose = 1\n";
    if (pooled) ini += "CPTimeout = 600\n";
    ini += "\n";
  }
  write_if_changed(odbc_dir + "/odbcinst.ini", ini);
  qputenv("ODBCSYSINI", QFile::encodeName(odbc_dir));
  // These variables hold for the whole process: a second fixture built while this one lives would
  // redirect the driver to its own root.
  qputenv("SQLSERVER_STANDIN_ROOT", QFile::encodeName(root_path_));
  qputenv("SQLSERVER_STANDIN_EVENTS", QFile::encodeName(events_path()));
}

// Undoes the settings that belong to this fixture, by deleting a file or clearing variables
// depending on who owns the root.
StandinServer::~StandinServer() {
  if (!owned_root_) {
    // The runner's root: the latency file is this fixture's, the rest goes with the next one.
    if (latency_set_) QFile::remove(QDir(root_path_).filePath(QStringLiteral("latency_ms")));
    return;
  }
  // ODBCSYSINI stays set; the folder it names lies outside the temporary root and serves later
  // fixtures too.
  qunsetenv("SQLSERVER_STANDIN_ROOT");
  qunsetenv("SQLSERVER_STANDIN_EVENTS");
  if (latency_set_) qunsetenv("SQLSERVER_STANDIN_LATENCY_MS");
}

void StandinServer::restart_server(const QString& host) {
  QFile file(QDir(root_path_).filePath(host + "/restart_count"));
  // Each call appends one more line, so the file grows with the number of restarts. Opening it
  // does not create the host's folder, so the server must have been added first, otherwise this
  // throws.
  if (!file.open(QIODevice::Append) || file.write("restart\n") < 0) {
    throw std::runtime_error("Cannot write " + file.fileName().toStdString());
  }
}

QString StandinServer::events_path() const { return QDir(root_path_).filePath("events.jsonl"); }

QString StandinServer::database_path(const StandinDatabase& database) const {
  // Host "db1" with database "Store" gives <root>/db1/Store.sqlite, so databases of the same name
  // on different hosts stay apart.
  return QDir(root_path_).filePath(database.host + "/" + database.database + ".sqlite");
}

void StandinServer::add_server(const QString& host) {
  // mkpath() also succeeds when the folder already exists, so the methods that need a host's
  // folder can call this freely.
  if (!QDir().mkpath(QDir(root_path_).filePath(host))) throw std::runtime_error("Cannot create server folder");
}

// Builds a fresh database file and registers its first login. The returned record is what the
// other methods take to find the file again.
StandinDatabase StandinServer::add_database(Schema schema, const QString& host, const QString& database,
                                            const QString& user, const QString& password) {
  add_server(host);
  StandinDatabase result{host, database, user, password};
  QString path = database_path(result);
  // Adding the same host and database again starts from an empty file rather than running the
  // schema over old tables.
  QFile::remove(path);
  Sqlite db = open_file(path, true);
  exec_on(db.get(), read_text(schema_dir() + "/standin_tables.sql"));
  if (schema == Schema::store) exec_on(db.get(), read_text(schema_dir() + "/store.sql"));
  if (schema == Schema::checkin) exec_on(db.get(), read_text(schema_dir() + "/checkin.sql"));
  exec_on(db.get(), "INSERT INTO _standin_logins (user_name, password) VALUES (" + sql_text(user) + ", " +
                        sql_text(password) + ")");
  return result;
}

StandinDatabase StandinServer::add_store_database(const QString& host, const QString& database) {
  return add_database(Schema::store, host, database);
}

StandinDatabase StandinServer::add_checkin_database(const QString& host, const QString& database) {
  return add_database(Schema::checkin, host, database);
}

void StandinServer::add_login(const StandinDatabase& database, const QString& user, const QString& password) {
  // Goes through exec(), so the database file must already exist.
  exec(database, "INSERT INTO _standin_logins (user_name, password) VALUES (" + sql_text(user) + ", " +
                     sql_text(password) + ")");
}

void StandinServer::load_demo_data(const StandinDatabase& database, Schema schema) {
  // Every schema except checkin gets the store data. The script runs against the tables as they
  // are, so the database should have been added with the matching schema.
  const QString file = schema == Schema::checkin ? "/demo/checkin_demo.sql" : "/demo/store_demo.sql";
  exec(database, read_text(QStringLiteral(KIOSK_STANDIN_SOURCE_DIR) + file));
}

void StandinServer::exec(const StandinDatabase& database, const QString& sql) {
  // Each call opens its own connection and closes it on return, so no handle of the fixture stays
  // on the file between calls.
  Sqlite db = open_file(database_path(database), false);
  exec_on(db.get(), sql);
}

// Runs one statement and returns its rows, with each column typed by the value stored in that row.
// Only the first statement in the text is run, since the position of the rest is not asked for.
std::vector<std::vector<QVariant>> StandinServer::query(const StandinDatabase& database, const QString& sql) const {
  Sqlite db = open_file(database_path(database), false);
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db.get(), sql.toUtf8().constData(), -1, &raw, nullptr) != SQLITE_OK) {
    throw std::runtime_error("SQLite: " + std::string(sqlite3_errmsg(db.get())) + " in: " + sql.toStdString());
  }
  // Takes ownership so that the statement is finalized on every way out. It is declared after db,
  // so it also goes before the connection closes.
  SqliteStatement statement(raw);
  std::vector<std::vector<QVariant>> rows;
  int rc = SQLITE_OK;
  while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
    std::vector<QVariant> row;
    for (int i = 0; i < sqlite3_column_count(raw); ++i) {
      switch (sqlite3_column_type(raw, i)) {
        case SQLITE_INTEGER: row.emplace_back(static_cast<qlonglong>(sqlite3_column_int64(raw, i))); break;
        case SQLITE_FLOAT: row.emplace_back(sqlite3_column_double(raw, i)); break;
        // NULL becomes an invalid QVariant, which keeps it distinct from an empty text.
        case SQLITE_NULL: row.emplace_back(); break;
        default:
          // Text and blobs both end here and are decoded as UTF-8. Passing the byte count keeps
          // content after an embedded zero byte.
          row.emplace_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(raw, i)),
                                             sqlite3_column_bytes(raw, i)));
      }
    }
    rows.push_back(std::move(row));
  }
  // The loop also ends on an error, such as a lock outlasting the busy timeout. Throwing then
  // keeps a partial result from passing as a complete one.
  if (rc != SQLITE_DONE) throw std::runtime_error("SQLite: " + std::string(sqlite3_errmsg(db.get())));
  return rows;
}

QVariant StandinServer::query_value(const StandinDatabase& database, const QString& sql) const {
  auto rows = query(database, sql);
  // No row gives an invalid QVariant, and so does a NULL in the first column; a caller that must
  // tell them apart needs query().
  if (rows.empty() || rows.front().empty()) return {};
  return rows.front().front();
}

void StandinServer::add_fault(const StandinDatabase& database, const QString& pattern, const QString& sqlstate,
                              const QString& message, int remaining) {
  // The values are quoted with sql_text(), so a pattern or message may contain single quotes.
  exec(database, "INSERT INTO _standin_faults (pattern, sqlstate, message, remaining) VALUES (" + sql_text(pattern) +
                     ", " + sql_text(sqlstate) + ", " + sql_text(message) + ", " + QString::number(remaining) + ")");
}

// With pass_first 2, remaining 1 and 500 ms, this inserts three rows: two that each let one
// matching call through, then one that delays the third by 500 ms.
void StandinServer::add_delay(const StandinDatabase& database, const QString& pattern, int milliseconds,
                              int remaining, int pass_first) {
  // Rows apply in order: each pass-through row lets one call go on untouched before the delay.
  for (int i = 0; i < pass_first; ++i) {
    exec(database, "INSERT INTO _standin_faults (pattern, remaining) VALUES (" + sql_text(pattern) + ", 1)");
  }
  // The delay row must be inserted last, because the rows take effect in order. Unlike
  // add_fault(), it names no SQL state or message.
  exec(database, "INSERT INTO _standin_faults (pattern, remaining, delay_ms) VALUES (" + sql_text(pattern) + ", " +
                     QString::number(remaining) + ", " + QString::number(milliseconds) + ")");
}

void StandinServer::write_decimals_without_leading_zero(const QString& host) {
  add_server(host);
  // The file is an empty marker whose presence is the setting. A missing file cannot be opened for
  // comparison and is therefore created, while a second call finds equal content and changes
  // nothing.
  write_if_changed(QDir(root_path_).filePath(host + "/decimals_without_leading_zero"), QByteArray());
}

void StandinServer::set_connect_delay(const QString& host, int milliseconds) {
  add_server(host);
  // The delay is stored as decimal text, 250 as "250", and a later call replaces the earlier
  // value.
  write_if_changed(QDir(root_path_).filePath(host + "/connect_delay_ms"), QByteArray::number(milliseconds));
}

void StandinServer::set_latency_ms(int milliseconds) {
  // With a root of its own the fixture sets the driver's environment directly; with the runner's
  // root it has to go through a file.
  if (owned_root_) {
    qputenv("SQLSERVER_STANDIN_LATENCY_MS", QByteArray::number(milliseconds));
  } else {
    // The driver reads the root's latency_ms file when its environment names no latency.
    write_if_changed(QDir(root_path_).filePath(QStringLiteral("latency_ms")), QByteArray::number(milliseconds));
  }
  // Set only after the value is in place, so that the destructor knows there is a latency to undo.
  latency_set_ = true;
}

std::vector<QJsonObject> StandinServer::events() const {
  std::vector<QJsonObject> result;
  QFile file(events_path());
  // No file simply means no events, as before the first connection or after clear_events().
  if (!file.open(QIODevice::ReadOnly)) return result;
  for (const QByteArray& line : file.readAll().split('\n')) {
    // Splitting after the last newline leaves an empty piece, which is not an event.
    if (line.trimmed().isEmpty()) continue;
    // A line that does not parse as a JSON object comes back as an empty object, which the
    // overload taking a kind then filters out by its missing "event" value.
    result.push_back(QJsonDocument::fromJson(line).object());
  }
  return result;
}

std::vector<QJsonObject> StandinServer::events(const QString& kind) const {
  std::vector<QJsonObject> result;
  // The list returned by events() is a temporary that lives as long as the loop, so its objects
  // can be moved out instead of copied.
  for (QJsonObject& event : events()) {
    if (event.value("event").toString() == kind) result.push_back(std::move(event));
  }
  return result;
}

QStringList StandinServer::executed_texts() const {
  QStringList texts;
  // Keeps the order of the log, so a test can check the sequence of statements as well as their
  // presence.
  for (const QJsonObject& event : events("execute")) texts << event.value("text").toString();
  return texts;
}

int StandinServer::open_connections() const {
  const qint64 pid = driver_process_id();
  std::vector<QJsonObject> all = events();
  // Walks backwards because the newest event of this process holds the current count: if its
  // events say 1, 2, 1, the answer is 1. Events of other processes in the same log are passed
  // over.
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    if (it->value("pid").toInteger() == pid) return it->value("open_connections").toInt();
  }
  // Without an event from this process the count is 0, which also holds right after clear_events()
  // until the driver writes again.
  return 0;
}

void StandinServer::clear_events() { QFile::remove(events_path()); }

nlohmann::ordered_json StandinServer::config_section(const StandinDatabase& database) const {
  // A list of pairs that each begin with a string becomes a JSON object, and ordered_json keeps
  // the keys in this order.
  return {{"host", database.host.toStdString()},
          {"database", database.database.toStdString()},
          {"user", database.user.toStdString()},
          {"password", database.password.toStdString()}};
}

QString StandinServer::connection_string(const StandinDatabase& database, const QString& driver) {
  // The braces let the driver name contain spaces. The other values go in unquoted, so they must
  // not contain a semicolon, which would end the value early.
  return "DRIVER={" + driver + "};SERVER=" + database.host + ";DATABASE=" + database.database +
         ";UID=" + database.user + ";PWD=" + database.password;
}

}  // namespace kiosk::testing
