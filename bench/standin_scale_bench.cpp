// The SQL Server stand-in at a store's real sizes: every look-up the kiosk sends, on an open
// connection through unixODBC with no latency added, against store databases of 10 000, 100 000
// and 1 000 000 patients with as many claims (and half as many electronic prescriptions). One
// patient is the same in every database, with claims in every counted state; the other rows are
// generated so that none of them matches that patient's look-ups, so every size gives the same
// answers and only the work of finding them grows. Prints, per look-up, the median at each size
// and the ratio of the largest to the smallest.
//
//   build/bench/standin_scale_bench [--sizes=10000,100000,1000000] [--driver=LIB] [--schema=DIR]
//
// --driver and --schema (the stand-in's schema folder) measure another build of the stand-in,
// for instance an older one, on the same data.
#include "checkin/sql_statements.h"
#include "median_reporter.h"

#include <benchmark/benchmark.h>

#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Generated patients are numbered from 100001 up, so this number cannot collide with one of them.
constexpr std::int64_t kPatient = 4242;  // the patient every database holds
// make_store writes this into the login table and StoreConnection sends it back when connecting.
// It goes unescaped into an SQL literal and a connection string, so it must hold no quote,
// semicolon or brace.
const char* const kPassword = "Scale-Bench-Pass-1";

// Throws when the file cannot be opened, so a wrong --schema folder stops the run instead of
// producing a store without tables.
std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Formats in local time to the second: 19 characters and the terminator, well within the buffer.
std::string sql_time(std::time_t when) {
  char text[32];
  std::tm local{};
  localtime_r(&when, &local);
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// Owns the handle that fills one store file and turns SQLite errors into exceptions. make_store
// keeps it as a local, so the file is closed before a StoreConnection opens the same store through
// the driver.
class Sqlite {
 public:
  explicit Sqlite(const fs::path& path) {
    if (sqlite3_open(path.string().c_str(), &db_) != SQLITE_OK) throw std::runtime_error("cannot open " + path.string());
  }
  ~Sqlite() { sqlite3_close(db_); }
  Sqlite(const Sqlite&) = delete;
  Sqlite& operator=(const Sqlite&) = delete;

  void exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      // The message belongs to SQLite, so it is copied before sqlite3_free releases it.
      const std::string why = error ? error : "?";
      sqlite3_free(error);
      throw std::runtime_error(why);
    }
  }

  // Runs `sql` once per call of `row`, which binds one row's values.
  void insert_rows(const std::string& sql, std::int64_t count,
                   const std::function<void(sqlite3_stmt*, std::int64_t)>& row) {
    // Prepared once and stepped `count` times, so a million rows do not mean parsing the INSERT a
    // million times.
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      throw std::runtime_error(sqlite3_errmsg(db_));
    }
    for (std::int64_t i = 0; i < count; ++i) {
      row(statement, i);
      if (sqlite3_step(statement) != SQLITE_DONE) {
        // Copied before the finalize, because later calls on the handle may replace the message.
        const std::string why = sqlite3_errmsg(db_);
        sqlite3_finalize(statement);
        throw std::runtime_error(why);
      }
      // A reset makes the statement ready to run again but keeps its bound values. A callback must
      // therefore bind each parameter on each row, nulls included, or the previous row's value is
      // stored again.
      sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
  }

 private:
  sqlite3* db_ = nullptr;
};

// SQLITE_TRANSIENT makes SQLite take its own copy. Callers pass temporaries that are gone by the
// time insert_rows steps the statement. `index` counts from 1.
void bind_text(sqlite3_stmt* statement, int index, const std::string& text) {
  sqlite3_bind_text(statement, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// One store database of `patients` patients and as many claims.
void make_store(const fs::path& file, const fs::path& schema, std::int64_t patients) {
  Sqlite db(file);
  db.exec(read_file(schema / "standin_tables.sql") + read_file(schema / "store.sql"));
  db.exec("INSERT INTO _standin_logins VALUES ('kiosk', '" + std::string(kPassword) + "')");
  db.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN");

  // Read once, so that the dates in this store are all counted back from the same instant.
  const std::time_t now = std::time(nullptr);
  const auto days_ago = [&](int days) { return sql_time(now - static_cast<std::time_t>(days) * 86400); };
  // The fixed seed, restarted for each store, makes repeated runs of one build draw the same
  // values for a given size; only the dates move with the clock. Adding or reordering calls of
  // `pick` changes the rows generated after that point.
  std::mt19937_64 random(20261221);
  const auto pick = [&](std::int64_t low, std::int64_t high) {
    return std::uniform_int_distribution<std::int64_t>(low, high)(random);
  };
  // Sixteen names, matching the `i % 16` and `pick(0, 15)` used below. Garcia must stay out of the
  // list, or generated prescriptions could match the shared patient's last-name look-up.
  const char* const names[] = {"Smith", "Johnson", "Williams", "Brown", "Jones", "Miller", "Davis", "Wilson",
                               "Anderson", "Taylor", "Thomas", "Moore", "Jackson", "Martin", "Lee", "Chen"};
  const auto dob_of = [&](std::int64_t) {
    // 1930 to 2009, some 27 000 days: at a million patients about 37 share each date of birth,
    // the shared patient's too.
    const std::int64_t year = pick(1930, 2009);
    const std::int64_t month = pick(1, 12);
    // Stopping at 28 keeps each date valid in February too, without leap-year rules: 80 years x 12
    // months x 28 days gives 26 880 dates.
    const std::int64_t day = pick(1, 28);
    char text[32];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld 00:00:00.000", static_cast<long long>(year),
                  static_cast<long long>(month), static_cast<long long>(day));
    return std::string(text);
  };
  // Phone numbers that never end in the shared patient's digits (1234, 5678).
  const auto phone_of = [&]() { return "555-02" + std::to_string(pick(0, 9)) + "-" + std::to_string(pick(2000, 4999)); };

  db.insert_rows(
      "INSERT INTO PATIENT (PATIENTNO, FNAME, LNAME, DOB, SEX, PHONE, MOBILENO, ADDRSTR, CITY, STATE, ZIP, "
      "BALANCE, CREATEDON) VALUES (?, ?, ?, ?, 'F', ?, ?, ?, 'Springfield', 'IL', '62701', 0, ?)",
      patients, [&](sqlite3_stmt* s, std::int64_t i) {
        // Row 0 is the shared patient. The others get 100000 + i, so 10 000 patients end at
        // 109999, the same range the claims below draw from.
        const bool shared = i == 0;
        sqlite3_bind_int64(s, 1, shared ? kPatient : 100000 + i);
        bind_text(s, 2, shared ? "Maria" : "Pat");
        bind_text(s, 3, shared ? "Garcia" : names[i % 16]);
        // The shared patient's value carries a time of day, while the look-ups send only the date
        // 03/07/1985 or the year 1985.
        bind_text(s, 4, shared ? "1985-03-07 14:30:00.000" : dob_of(i));
        bind_text(s, 5, shared ? "(555) 010-1234" : phone_of());
        bind_text(s, 6, shared ? "555-010-5678" : phone_of());
        // House numbers of three digits from 300: none begins with the shared patient's 12.
        bind_text(s, 7, shared ? "12 Main St" : std::to_string(pick(300, 999)) + " Oak Ave");
        bind_text(s, 8, days_ago(static_cast<int>(pick(100, 5000))));
      });

  // The shared patient's claims: three ready for pickup, one billing, one dispensing, one filed;
  // then one claim per patient on average for everybody else.
  struct Claim {
    const char* status;
    // Written to PharmVerifLog, not to CLAIMS; the two tables are tied by prescription number.
    const char* verification;  // nullptr: none
  };
  // Status and verification together tell the cases apart. The fifth entry, for example, becomes
  // claim 5 with RXNO 500004, status B and a log row R, which counts as dispensing, while B with V
  // is ready for pickup.
  const Claim own[] = {{"B", "V"}, {"B", "V"}, {"B", "V"}, {"U", nullptr}, {"B", "R"}, {"F", nullptr}};
  // Repeated entries are weights: of eight equally likely draws, three give B, one U, one F and
  // three P.
  const char* const statuses[] = {"B", "B", "B", "U", "F", "P", "P", "P"};
  // Filled while the claims are inserted, because the number of log rows is known only afterwards.
  // The status pointers refer to string literals and so stay valid.
  std::vector<std::pair<std::int64_t, const char*>> verifications;  // RXNO, status
  db.insert_rows(
      "INSERT INTO CLAIMS (CLAIMNO, PATIENTNO, RXNO, NREFILL, STATUS, DRUGNAME, QTY, DATEO, DATEF, PICKUPDATE) "
      "VALUES (?, ?, ?, 0, ?, 'Drug', 30, ?, ?, ?)",
      patients, [&](sqlite3_stmt* s, std::int64_t i) {
        // The first six rows are the shared patient's, so a store needs at least six patients;
        // with fewer, some of these claims would be missing and the answers would differ between
        // sizes.
        const bool shared = i < 6;
        const char* status = shared ? own[i].status : statuses[pick(0, 7)];
        // One number per claim, so a log row, written with refill 0 like the claim, belongs to
        // exactly one claim.
        const std::int64_t rx = 500000 + i;
        sqlite3_bind_int64(s, 1, i + 1);
        sqlite3_bind_int64(s, 2, shared ? kPatient : 100000 + pick(1, patients - 1));
        sqlite3_bind_int64(s, 3, rx);
        bind_text(s, 4, status);
        // The shared claims have fixed ages, three days and one day, instead of random ones, so a
        // condition on dates treats them alike in each store.
        bind_text(s, 5, days_ago(shared ? 3 : static_cast<int>(pick(0, 400))));
        bind_text(s, 6, days_ago(shared ? 1 : static_cast<int>(pick(0, 400))));
        if (!shared && pick(0, 1) == 0) {
          bind_text(s, 7, days_ago(static_cast<int>(pick(0, 300))));
        } else {
          // An explicit null is needed because the binding survives the reset; without it the
          // claim would inherit an earlier row's pickup date. The shared patient's claims always
          // come here.
          sqlite3_bind_null(s, 7);
        }
        // Of the generated claims only those with status B get a log row, V or R with equal
        // chance; for U, F and P nothing is recorded.
        const char* verification = shared ? own[i].verification : (*status == 'B' ? (pick(0, 1) ? "V" : "R") : nullptr);
        if (verification) verifications.emplace_back(rx, verification);
      });
  db.insert_rows("INSERT INTO PharmVerifLog (LogId, RxNo, RefillNo, VerifStatus) VALUES (?, ?, 0, ?)",
                 static_cast<std::int64_t>(verifications.size()), [&](sqlite3_stmt* s, std::int64_t i) {
                   sqlite3_bind_int64(s, 1, i + 1);
                   sqlite3_bind_int64(s, 2, verifications[static_cast<std::size_t>(i)].first);
                   bind_text(s, 3, verifications[static_cast<std::size_t>(i)].second);
                 });

  // Electronic prescriptions: two new ones for the shared patient, the rest for others (some on
  // the same date of birth), half of them processed, received over the last 60 days.
  db.insert_rows(
      "INSERT INTO PRESMSG (MSGID, PATFNAME, PATLNAME, PatDateOfBirth, PatPhone, DRUGNAME, RECVDTTM, PROCESSED) "
      "VALUES (?, 'Pat', ?, ?, ?, 'Drug', ?, ?)",
      patients / 2, [&](sqlite3_stmt* s, std::int64_t i) {
        // Rows 0 and 1 are the shared patient's. The count is halved, so at least four patients
        // are needed for both to exist.
        const bool shared = i < 2;
        sqlite3_bind_int64(s, 1, i + 1);
        bind_text(s, 2, shared ? "Garcia" : names[pick(0, 15)]);
        // This table holds birth dates as MM/DD/YYYY text, unlike PATIENT.DOB: ten characters and
        // the terminator.
        char dob[16];
        std::snprintf(dob, sizeof dob, "%02lld/%02lld/%04lld", static_cast<long long>(pick(1, 12)),
                      static_cast<long long>(pick(1, 28)), static_cast<long long>(pick(1930, 2009)));
        bind_text(s, 3, shared ? "03/07/1985" : dob);
        bind_text(s, 4, shared ? "5550101234" : phone_of());
        const std::string received = days_ago(shared ? 0 : static_cast<int>(pick(0, 60)));
        bind_text(s, 5, received);
        if (!shared && pick(0, 1) == 0) {
          bind_text(s, 6, received);
        } else {
          // Left null for the shared patient's two rows, which keeps them new, and for about half
          // of the others.
          sqlite3_bind_null(s, 6);
        }
      });
  db.exec("COMMIT");
}

// Gives ODBC a writable pointer into the string without copying it, so the string must outlive the
// call, or the execution if the pointer is bound as a parameter.
SQLWCHAR* wide(std::u16string& text) { return reinterpret_cast<SQLWCHAR*>(text.data()); }

// Widens byte by byte, which is right only for ASCII, as the SQL, server names and parameters here
// are. A two-byte UTF-8 character would turn into two wrong ones.
std::u16string utf16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// One ODBC connection to a store database, kept open: every look-up pays only its statement.
class StoreConnection {
 public:
  explicit StoreConnection(const std::string& server) {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
    std::u16string text = utf16("DRIVER={ODBC Driver 18 for SQL Server};SERVER=" + server +
                                ";DATABASE=pharmacy;UID=kiosk;PWD=" + kPassword);
    if (!SQL_SUCCEEDED(SQLDriverConnectW(dbc_, nullptr, wide(text), SQL_NTS, nullptr, 0, nullptr,
                                         SQL_DRIVER_NOPROMPT))) {
      throw std::runtime_error("cannot connect to " + server);
    }
    SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt_);
  }
  // Handles are released from the innermost outwards, since ODBC refuses to free one that still
  // has others depending on it.
  ~StoreConnection() {
    SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
    SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
  }
  // A copy would free the same handles twice.
  StoreConnection(const StoreConnection&) = delete;
  StoreConnection& operator=(const StoreConnection&) = delete;

  // Runs `sql` with text parameters and reads every row: the rows, and the sum of the first
  // column of each (the counts), as the answer to compare across sizes. Throws on failure.
  std::pair<std::int64_t, std::int64_t> run(const QLatin1String& sql, const std::vector<std::string>& parameters) {
    // The statement is shared by all calls, and the cursor left open by the previous one would
    // make the new prepare fail. With no cursor open this does nothing.
    SQLFreeStmt(stmt_, SQL_CLOSE);
    // Drops bindings that still point into the previous call's `values` and `lengths`, which no
    // longer exist.
    SQLFreeStmt(stmt_, SQL_RESET_PARAMS);
    std::u16string text = utf16(std::string(sql.data(), static_cast<std::size_t>(sql.size())));
    if (!SQL_SUCCEEDED(SQLPrepareW(stmt_, wide(text), SQL_NTS))) throw std::runtime_error("prepare failed");
    std::vector<std::u16string> values;
    // Binding stores the address of each string's text, and a short string may keep its text
    // inside the object itself. If the vector grew and moved its elements, earlier bindings would
    // point at freed memory.
    values.reserve(parameters.size());
    std::vector<SQLLEN> lengths(parameters.size());
    for (std::size_t i = 0; i < parameters.size(); ++i) {
      values.push_back(utf16(parameters[i]));
      // ODBC wants bytes here, not characters: "4242" is four UTF-16 units, so 8. The driver reads
      // the length through its pointer at execute, which is why it lives in a vector.
      lengths[i] = static_cast<SQLLEN>(values[i].size() * 2);
      SQLBindParameter(stmt_, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                       values[i].size() + 1, 0, values[i].data(), lengths[i], &lengths[i]);
    }
    if (!SQL_SUCCEEDED(SQLExecute(stmt_))) throw std::runtime_error("execute failed");
    std::int64_t rows = 0;
    std::int64_t first_column = 0;
    while (SQLFetch(stmt_) == SQL_SUCCESS) {
      ++rows;
      // Starts at zero because a NULL column leaves the variable untouched and so adds nothing to
      // the sum. One row holding 3 gives the answer {1, 3}.
      SQLBIGINT value = 0;
      SQLLEN indicator = 0;
      SQLGetData(stmt_, 1, SQL_C_SBIGINT, &value, 0, &indicator);
      first_column += value;
    }
    return {rows, first_column};
  }

 private:
  SQLHENV env_ = SQL_NULL_HANDLE;
  SQLHDBC dbc_ = SQL_NULL_HANDLE;
  SQLHSTMT stmt_ = SQL_NULL_HANDLE;
};

// `name` and `sql` only point at text held elsewhere, so that text must outlive the benchmarks.
// The parameters are in the order of the statement's question marks.
struct Lookup {
  const char* name;
  QLatin1String sql;
  std::vector<std::string> parameters;
};

// Takes the first --name=value out of argv and returns its value, or `fallback` when there is
// none. Removal matters: the benchmark library later rejects arguments it does not know, so this
// program's own flags must be gone before then.
std::string flag(int& argc, char** argv, const std::string& name, const std::string& fallback) {
  const std::string prefix = "--" + name + "=";
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.rfind(prefix, 0) == 0) {
      // Closes the gap by moving later arguments down one place: with argc 3 and the flag at index
      // 1, argv[2] moves to argv[1] and argc becomes 2.
      for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
      --argc;
      return argument.substr(prefix.size());
    }
  }
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string driver = flag(argc, argv, "driver", KIOSK_STANDIN_DRIVER_PATH);
  const fs::path schema = flag(argc, argv, "schema", KIOSK_STANDIN_SOURCE_DIR "/schema");
  // The order counts: answers are compared with the first size, and the ratio divides the last by
  // the first, so sizes should be given in ascending order. At least one is needed, and none
  // twice, because the size names the store's folder.
  std::vector<std::int64_t> sizes;
  {
    std::stringstream list(flag(argc, argv, "sizes", "10000,100000,1000000"));
    for (std::string size; std::getline(list, size, ',');) sizes.push_back(std::stoll(size));
  }

  const fs::path root = fs::temp_directory_path() / ("standin-scale-bench-" + std::to_string(::getpid()));
  // Declared before the connections, so on return it is destroyed after them and the files are
  // deleted only once they are closed. The error code keeps the destructor from throwing.
  struct RemoveRoot {
    fs::path root;
    ~RemoveRoot() {
      std::error_code ignored;
      fs::remove_all(root, ignored);
    }
  } remove_root{root};
  fs::create_directories(root);
  // Registers the library under the driver name that StoreConnection asks for. The temporary
  // stream closes at the end of the statement, so the file is complete before the first
  // connection.
  std::ofstream(root / "odbcinst.ini") << "[ODBC Driver 18 for SQL Server]\nDriver = " << driver
                                       << "\nDontDLClose = 1\n";
  setenv("ODBCSYSINI", root.string().c_str(), 1);
  setenv("SQLSERVER_STANDIN_ROOT", root.string().c_str(), 1);
  // Clears what the calling shell may have set, so neither event output nor added latency gets
  // into the figures.
  unsetenv("SQLSERVER_STANDIN_EVENTS");
  unsetenv("SQLSERVER_STANDIN_LATENCY_MS");

  // Runs parallel to `sizes`: connections[s] belongs to sizes[s].
  std::vector<std::unique_ptr<StoreConnection>> connections;
  for (const std::int64_t size : sizes) {
    const std::string server = "store-" + std::to_string(size);
    fs::create_directories(root / server);
    const auto started = std::chrono::steady_clock::now();
    make_store(root / server / "pharmacy.sqlite", schema, size);
    std::fprintf(stderr, "%lld patients and claims made in %.1f s\n", static_cast<long long>(size),
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    connections.push_back(std::make_unique<StoreConnection>(server));
  }

  const std::string number = std::to_string(kPatient);
  // The benchmarks below hold references into this vector, so it must stay unchanged until they
  // have run.
  const std::vector<Lookup> lookups = {
      {"by_number", kiosk::sql::kPatientByNumber, {number}},
      {"by_number_and_year", kiosk::sql::kPatientByNumberAndYear, {number, "1985"}},
      {"by_dob_and_phone", kiosk::sql::kPatientByDobAndPhone, {"03/07/1985", "1234", "1234"}},
      {"by_dob_and_address", kiosk::sql::kPatientByDobAndAddress, {"03/07/1985", "12%"}},
      {"ready_for_pickup", kiosk::sql::kReadyForPickupCount, {number}},
      {"billing", kiosk::sql::kBillingCount, {number}},
      {"dispensing", kiosk::sql::kDispensingCount, {number}},
      {"filed_rx", kiosk::sql::kFiledRxCount, {number}},
      {"new_rx_by_last_name", kiosk::sql::kNewPrescriptionsByLastName, {"03/07/1985", "Garcia"}},
      {"new_rx_by_phone", kiosk::sql::kNewPrescriptionsByPhone, {"03/07/1985", "1234"}},
  };

  // The answers, which must not depend on the size.
  bool same_answers = true;
  // An untimed pass before the measurements. A difference is reported but does not stop the run;
  // it shows in the last line and the exit status.
  for (const Lookup& lookup : lookups) {
    std::pair<std::int64_t, std::int64_t> first{};
    for (std::size_t s = 0; s < sizes.size(); ++s) {
      const auto answer = connections[s]->run(lookup.sql, lookup.parameters);
      if (s == 0) first = answer;
      if (answer != first) {
        std::fprintf(stderr, "%s answers differently at %lld\n", lookup.name, static_cast<long long>(sizes[s]));
        same_answers = false;
      }
    }
  }

  for (const Lookup& lookup : lookups) {
    for (std::size_t s = 0; s < sizes.size(); ++s) {
      // The table at the end finds each median by this exact name, so both places must build it
      // the same way.
      const std::string name = std::string("lookup/") + lookup.name + "/" + std::to_string(sizes[s]);
      // A plain pointer for the lambda to copy; `connections` remains the owner and is cleared
      // only after the benchmarks have run.
      StoreConnection* connection = connections[s].get();
      benchmark::RegisterBenchmark(name.c_str(),
                                   [connection, &lookup](benchmark::State& state) {
                                     for (auto _ : state) {
                                       benchmark::DoNotOptimize(connection->run(lookup.sql, lookup.parameters));
                                     }
                                   })
          ->Unit(benchmark::kMicrosecond)
          ->MinTime(0.1)
          ->Repetitions(5)
          ->ReportAggregatesOnly(true);
    }
  }

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  connections.clear();

  std::printf("\nmedian per look-up on an open connection, microseconds:\n%-22s", "look-up");
  for (const std::int64_t size : sizes) std::printf(" %12lld", static_cast<long long>(size));
  std::printf("   largest/smallest\n");
  double worst = 0;
  for (const Lookup& lookup : lookups) {
    std::vector<double> medians;
    for (const std::int64_t size : sizes) {
      medians.push_back(reporter.median(std::string("lookup/") + lookup.name + "/" + std::to_string(size)));
    }
    if (medians.front() <= 0) continue;  // not run (--benchmark_filter)
    std::printf("%-22s", lookup.name);
    for (const double value : medians) std::printf(" %12.1f", value);
    // Shows how the cost grows with the data: medians of 20 and 25 microseconds give 1.25x. From
    // 10 000 to 1 000 000 patients, a look-up that reads the whole table would tend towards 100x,
    // one served by an index stays near 1x.
    const double ratio = medians.front() > 0 ? medians.back() / medians.front() : 0;
    worst = std::max(worst, ratio);
    std::printf("   %.2fx\n", ratio);
  }
  std::printf("worst ratio %.2fx; answers %s at every size\n", worst, same_answers ? "the same" : "NOT the same");
  // Only differing answers make the status 1 here; a high ratio is printed but does not fail the
  // run.
  return same_answers ? 0 : 1;
}
