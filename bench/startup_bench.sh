#!/usr/bin/env bash
# Start-up of the kiosk to its first frame, and its peak memory, beside a minimal Qt Widgets
# program built the same way, in one run (bench/startup_bench.cpp says how both are measured).
#
#   bench/startup_bench.sh [Google Benchmark flags]
#
# The kiosk starts on a deployment made here and removed afterwards: the SQL Server stand-in with
# its demo databases (no events file, so the driver writes nothing extra), a demo configuration
# sealed with a fresh key, the on-screen receipt, no update server, and private home and data
# folders. Builds what it needs into $KIOSK_BUILD_DIR (default build/).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export KIOSK_BUILD_DIR="${KIOSK_BUILD_DIR:-$root/build}"
build="$KIOSK_BUILD_DIR"
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  "$root/scripts/build"
fi
cmake --build "$build" --parallel "$(nproc)" \
  --target kiosk kiosk-config kiosk_resources sqlserver_standin startup_bench minimal_window >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/servers" "$work/home" "$work/data" "$work/run"
"$root/scripts/standin-demo" "$work/servers" >/dev/null
eval "$("$root/scripts/standin-env" --no-events "$work/servers")"

key="$("$build/bin/kiosk-config" genkey)"
python3 - "$work/plain_config.json" <<'PY'
import json
import sys

config = {
    "version": "1.0",
    "store_id": "101",
    "stores": {"101": {"store": "Main Street", "host": "store-101", "database": "pharmacy_101",
                       "user": "kiosk_store", "password": "Demo-Store-Pass-1"}},
    "checkin": {"host": "checkin-server", "database": "kiosk_checkins", "user": "kiosk_checkin",
                "password": "Demo-Checkin-Pass-1"},
    "dialpad": {"api_key": "demo-dialpad-key", "from_number": "+15555550100", "user_id": "demo",
                "sender_group_id": "demo"},
    "default_language": "en",
    "client_timezone": "America/New_York",
    "printer": {"ip": "virtual", "port": 0},
}
with open(sys.argv[1], "w", encoding="utf-8") as f:
    json.dump(config, f, indent=2)
PY
KIOSK_ENCRYPTION_KEY="$key" "$build/bin/kiosk-config" seal "$work/plain_config.json" "$work/run/encrypted_config.json"
rm -f "$work/plain_config.json"

export KIOSK_ENCRYPTION_KEY="$key"
export HOME="$work/home" XDG_DATA_HOME="$work/data"
unset KIOSK_UPDATE_SERVER_URL KIOSK_UPDATE_PASSWORD QT_QPA_PLATFORM
cd "$work/run"
"$build/bench/startup_bench" --benchmark_enable_random_interleaving=true "$@"
