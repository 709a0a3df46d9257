#include "events.h"

#include "sqlserver_values.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#ifdef _WIN32
#include <process.h>
#define standin_getpid _getpid
#else
#include <unistd.h>
#define standin_getpid getpid
#endif

namespace kiosk::standin {

namespace {
// Driver-wide state is inherent to an ODBC driver: the count spans all environments.
std::atomic<int> open_connections{0};
std::mutex events_mutex;
}  // namespace

int open_connection_count() { return open_connections.load(); }
void count_connection_opened() { ++open_connections; }
void count_connection_closed() { --open_connections; }

void record_event(nlohmann::ordered_json event) {
  const char* path = std::getenv("SQLSERVER_STANDIN_EVENTS");
  if (path == nullptr || *path == '\0') return;
  event["pid"] = static_cast<long long>(standin_getpid());
  // The count is read under the lock, so that when threads of one process record at once, the
  // file's last line of the process holds the count after everything before it.
  std::lock_guard lock(events_mutex);
  event["time"] = format_datetime(local_now());
  event["open_connections"] = open_connection_count();
  std::string line = event.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
  // One append per line, so that lines of several processes never interleave.
  if (std::FILE* file = std::fopen(path, "ab")) {
    std::fwrite(line.data(), 1, line.size(), file);
    std::fclose(file);
  }
}

bool wait_round_trips(int round_trips, const TimeLimit& limit) {
  if (round_trips <= 0) return !limit.expired();
  long milliseconds = 0;
  const char* text = std::getenv("SQLSERVER_STANDIN_LATENCY_MS");
  if (text != nullptr && *text != '\0') {
    milliseconds = std::strtol(text, nullptr, 10);
  } else if (const char* root = std::getenv("SQLSERVER_STANDIN_ROOT"); root != nullptr && *root != '\0') {
    // A process whose environment cannot be changed after it starts (a Windows program under
    // Wine reaching this driver through the host's unixODBC) sets its latency in the root.
    std::ifstream(std::filesystem::path(root) / "latency_ms") >> milliseconds;
  }
  if (milliseconds <= 0) return !limit.expired();
  return limit.sleep_for(std::chrono::milliseconds(milliseconds * round_trips));
}

}  // namespace kiosk::standin
