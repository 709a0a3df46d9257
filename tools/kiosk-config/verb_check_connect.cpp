#include "odbc/odbc.h"
#include "checkin/startup_connections.h"
#include "shell/deployment_settings.h"
#include "verbs.h"

#include <cstdio>
#include <memory>

namespace kiosk::config_tool {
namespace {

// The connection functions write the reason of a failure to the log, which goes to standard
// error; here only the outcome is printed, so no connection setting ever reaches the output.
bool report(const char* database, const std::unique_ptr<OdbcConnection>& connection) {
  std::printf("%s database: %s\n", database, connection ? "connected" : "NOT connected");
  return connection != nullptr;
}

}  // namespace

int check_database_connections(const Config& config) {
  // Both are always tried, as the kiosk's start-up does, whatever the first one gave, within the
  // kiosk's own time limits.
  const DatabaseTimeLimits limits = read_deployment_settings().database_time_limits;
  const bool checkin_ok = report("Check-in", get_checkin_db_connection(config, limits));
  const bool store_ok = report("Store", get_store_db_connection(config, limits));
  std::fflush(stdout);
  return checkin_ok && store_ok ? 0 : 1;
}

}  // namespace kiosk::config_tool
