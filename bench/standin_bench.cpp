// The SQL Server stand-in through unixODBC: connect, one kiosk SELECT with a parameter, fetch the
// row, disconnect, with no latency added. Its median must stay well under a millisecond so that
// it never dominates the kiosk's own figures. Run: build/bench/standin_bench
// (the aggregates of ten repetitions are reported; read the _median line).
#include <benchmark/benchmark.h>

#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A private server root with one store database holding the demo data set, and an odbcinst.ini
// that registers the driver; removed when the process ends.
class BenchServer {
 public:
  BenchServer() {
    root_ = fs::temp_directory_path() / ("standin-bench-" + std::to_string(::getpid()));
    fs::create_directories(root_ / "store-server");
    std::ofstream(root_ / "odbcinst.ini") << "[ODBC Driver 18 for SQL Server]\nDriver = " KIOSK_STANDIN_DRIVER_PATH
                                             "\nDontDLClose = 1\n";
    const fs::path source = KIOSK_STANDIN_SOURCE_DIR;
    std::string sql = read_file(source / "schema/standin_tables.sql") + read_file(source / "schema/store.sql") +
                      read_file(source / "demo/store_demo.sql") +
                      "INSERT INTO _standin_logins VALUES ('kiosk', 'Bench-Pass-1');";
    sqlite3* db = nullptr;
    sqlite3_open((root_ / "store-server/pharmacy.sqlite").string().c_str(), &db);
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      std::fprintf(stderr, "schema: %s\n", error);
      std::exit(1);
    }
    sqlite3_close(db);
    setenv("ODBCSYSINI", root_.string().c_str(), 1);
    setenv("SQLSERVER_STANDIN_ROOT", root_.string().c_str(), 1);
    unsetenv("SQLSERVER_STANDIN_EVENTS");
    unsetenv("SQLSERVER_STANDIN_LATENCY_MS");
  }
  ~BenchServer() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

 private:
  fs::path root_;
};

const std::u16string kConnection =
    u"DRIVER={ODBC Driver 18 for SQL Server};SERVER=store-server;DATABASE=pharmacy;UID=kiosk;PWD=Bench-Pass-1";
const std::u16string kLookup = u"SELECT * FROM PATIENT WHERE PATIENTNO = ?";

SQLWCHAR* w(const std::u16string& text) { return reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(text.data())); }

// One whole lookup as the kiosk makes it: its own environment and connection, autocommit off,
// prepare, bind, execute, fetch the first row and read two columns, close everything.
void lookup_once(benchmark::State& state) {
  SQLHENV env = SQL_NULL_HANDLE;
  SQLHDBC dbc = SQL_NULL_HANDLE;
  SQLHSTMT stmt = SQL_NULL_HANDLE;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  if (!SQL_SUCCEEDED(SQLDriverConnectW(dbc, nullptr, w(kConnection), SQL_NTS, nullptr, 0, nullptr,
                                       SQL_DRIVER_NOPROMPT))) {
    state.SkipWithError("connect failed");
    return;
  }
  SQLSetConnectAttrW(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
  std::u16string number = u"1001";
  SQLLEN length = static_cast<SQLLEN>(number.size() * 2);
  SQLPrepareW(stmt, w(kLookup), SQL_NTS);
  SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 10, 0, number.data(), length, &length);
  if (!SQL_SUCCEEDED(SQLExecute(stmt)) || SQLFetch(stmt) != SQL_SUCCESS) state.SkipWithError("lookup failed");
  SQLBIGINT patient = 0;
  SQLWCHAR name[64];
  SQLLEN indicator = 0;
  SQLGetData(stmt, 1, SQL_C_SBIGINT, &patient, 0, &indicator);
  SQLGetData(stmt, 2, SQL_C_WCHAR, name, sizeof name, &indicator);
  benchmark::DoNotOptimize(patient);
  SQLFreeStmt(stmt, SQL_CLOSE);
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
}

void BM_StandinConnectSelectFetchDisconnect(benchmark::State& state) {
  for (auto _ : state) lookup_once(state);
}
BENCHMARK(BM_StandinConnectSelectFetchDisconnect)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

// The same with SQLSERVER_STANDIN_LATENCY_MS set, to show what the latency setting adds: a
// connect counts three round trips and the execute one, so about 4 x the argument in ms.
void BM_StandinLookupWithLatency(benchmark::State& state) {
  setenv("SQLSERVER_STANDIN_LATENCY_MS", std::to_string(state.range(0)).c_str(), 1);
  for (auto _ : state) lookup_once(state);
  unsetenv("SQLSERVER_STANDIN_LATENCY_MS");
}
BENCHMARK(BM_StandinLookupWithLatency)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  BenchServer server;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
