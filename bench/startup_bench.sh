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
mkdir -p "$work/home" "$work/data"
eval "$("$root/scripts/demo-deployment" --no-events "$work")"
export HOME="$work/home" XDG_DATA_HOME="$work/data"
unset QT_QPA_PLATFORM
cd "$work/run"
"$build/bench/startup_bench" --benchmark_enable_random_interleaving=true "$@"
