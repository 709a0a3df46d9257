#!/usr/bin/env bash
# The kiosk on a real X11 display beside its floors, each measured in the same run, interleaved
# (bench/startup_bench.cpp says how):
#   start-up to the first painted pixel and peak memory, against a bare maximized QMainWindow,
#   at 0 and at 20 ms database latency;
#   CPU while idling on the home page, against a window with a blinking QLineEdit.
#
#   bench/startup_bench.sh [--repetitions=N] [--idle-seconds=S] [--only=startup|idle]
#
# The display is a private Xvfb (1920x1080, 24 bits) with the openbox window manager, so that
# maximizing works as on a kiosk. The kiosk starts on a deployment made here and removed
# afterwards: the SQL Server stand-in with its demo databases (pooled, no events file), a demo
# configuration sealed with a fresh key, the on-screen receipt, no update server, and private home
# and data folders. Builds what it needs into $KIOSK_BUILD_DIR (default build/).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps"
export KIOSK_BUILD_DIR="${KIOSK_BUILD_DIR:-$root/build}"
build="$KIOSK_BUILD_DIR"
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  "$root/scripts/build"
fi
cmake --build "$build" --parallel "${KIOSK_JOBS:-$(nproc)}" \
  --target kiosk kiosk-config kiosk_resources sqlserver_standin startup_bench minimal_window >/dev/null

only=""
passed=()
for argument in "$@"; do
  case "$argument" in
    --only=*) only="${argument#--only=}" ;;
    *) passed+=("$argument") ;;
  esac
done

work="$(mktemp -d)"
xvfb_pid=""
wm_pid=""
cleanup() {
  [[ -n "$wm_pid" ]] && kill "$wm_pid" 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number itself and writes it to the file descriptor given.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -br -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do
  [[ -s "$work/display" ]] && break
  sleep 0.1
done
if [[ ! -s "$work/display" ]]; then
  echo "startup_bench: Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"
openbox --sm-disable >/dev/null 2>&1 &
wm_pid=$!
sleep 1

mkdir -p "$work/home" "$work/data"
eval "$("$root/scripts/demo-deployment" --no-events "$work")"
export HOME="$work/home" XDG_DATA_HOME="$work/data"
cd "$work/run"
if [[ -z "$only" || "$only" == startup ]]; then
  "$build/bench/startup_bench" --mode=startup --latency-ms=0 "${passed[@]}"
  "$build/bench/startup_bench" --mode=startup --latency-ms=20 "${passed[@]}"
fi
if [[ -z "$only" || "$only" == idle ]]; then
  "$build/bench/startup_bench" --mode=idle "${passed[@]}"
fi
