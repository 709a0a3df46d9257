#pragma once
// The events file: when SQLSERVER_STANDIN_EVENTS names a file, every connect, disconnect,
// statement, commit and rollback appends one JSON object as a line, with the process id and the
// number of this process's connections still open. The variable is read at each event, so a
// test may point it elsewhere between connections.

#include "time_limit.h"

#include <nlohmann/json.hpp>

namespace kiosk::standin {

void record_event(nlohmann::ordered_json event);

// The process-wide count of open stand-in connections (it lives as long as the library is
// loaded: the driver manager keeps it loaded, see DontDLClose in odbcinst.ini).
int open_connection_count();
void count_connection_opened();
void count_connection_closed();

// Waits SQLSERVER_STANDIN_LATENCY_MS milliseconds `round_trips` times (without that variable,
// the number in the root's latency_ms file; nothing when neither is there), or only until
// `limit` ends: false then.
bool wait_round_trips(int round_trips, const TimeLimit& limit = {});

}  // namespace kiosk::standin
