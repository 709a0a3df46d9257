#!/usr/bin/env bash
# What the metrics endpoint costs a kiosk idling on its home page: bench/startup_bench.sh's idle
# CPU (the kiosk beside its floor, a window with a blinking QLineEdit), run twice: without the
# endpoint, and with KIOSK_METRICS_LISTEN set and a scraper reading /metrics once a second for the
# whole run; then its peak memory at start-up (VmHWM) without and with the endpoint.
#
#   bench/metrics_idle_bench.sh [--repetitions=N] [--idle-seconds=S]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
port="${KIOSK_BENCH_METRICS_PORT:-19464}"

scraper_pid=""
cleanup() { [[ -n "$scraper_pid" ]] && kill "$scraper_pid" 2>/dev/null || true; }
trap cleanup EXIT

echo "== Idle, no metrics endpoint"
"$root/bench/startup_bench.sh" --only=idle "$@"

echo "== Idle, metrics endpoint on 127.0.0.1:$port, scraped once a second"
python3 - "$port" <<'PY' &
import signal, socket, sys, time
port = int(sys.argv[1])
answered = 0
def stop(*_):
    print(f"scraper: {answered} scrapes answered", file=sys.stderr)
    sys.exit(0)
signal.signal(signal.SIGTERM, stop)
while True:
    started = time.monotonic()
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=2) as s:
            s.sendall(b"GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
            head = s.recv(16)
            while s.recv(65536):
                pass
            if head.startswith(b"HTTP/1.1 200"):
                answered += 1
    except OSError:
        pass
    time.sleep(max(0.0, 1.0 - (time.monotonic() - started)))
PY
scraper_pid=$!
KIOSK_METRICS_LISTEN="127.0.0.1:$port" "$root/bench/startup_bench.sh" --only=idle "$@"
kill "$scraper_pid"
wait "$scraper_pid" 2>/dev/null || true
scraper_pid=""

echo "== Peak memory at start-up, no metrics endpoint"
"$root/bench/startup_bench.sh" --only=startup --repetitions=5
echo "== Peak memory at start-up, metrics endpoint on"
KIOSK_METRICS_LISTEN="127.0.0.1:$port" "$root/bench/startup_bench.sh" --only=startup --repetitions=5
