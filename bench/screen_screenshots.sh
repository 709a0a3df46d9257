#!/usr/bin/env bash
# Screenshots of the kiosk's home page in its four languages and of its main boxes and dialogs,
# taken from the real main window: the kiosk starts on a demo deployment made here (the SQL Server
# stand-in with a demo store, a configuration sealed with a fresh key, no update server) under Qt's
# offscreen platform, on a 1920 x 1080 screen, a 1366 x 768 one, a 1024 x 768 one and a portrait
# 1080 x 1920 one, and build/bin/screen_screenshots grabs the maximized window; on the first two the
# reading aids too (large text, high contrast and both).
#
#   bench/screen_screenshots.sh [OUTPUT_FOLDER]     (default: docs/screenshots)
#
# Uses the build in $KIOSK_BUILD_DIR (default: build); builds the targets it needs.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export KIOSK_BUILD_DIR="${KIOSK_BUILD_DIR:-$root/build}"
out="$(mkdir -p "${1:-$root/docs/screenshots}" && cd "${1:-$root/docs/screenshots}" && pwd)"
cmake --build "$KIOSK_BUILD_DIR" --target screen_screenshots kiosk-config sqlserver_standin kiosk_resources >/dev/null
bin="$KIOSK_BUILD_DIR/bin"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
eval "$("$root/scripts/demo-deployment" --no-events "$work")"

export HOME="$work/home" XDG_DATA_HOME="$work/home/data"
cd "$work/run"
for display in 1920x1080 1366x768 1024x768 1080x1920; do
  cat >"$work/screen.json" <<JSON
{"screens": [{"name": "kiosk", "x": 0, "y": 0, "width": ${display%x*}, "height": ${display#*x},
              "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]}
JSON
  suffix=""
  [[ "$display" == 1920x1080 ]] || suffix="-$display"
  QT_QPA_PLATFORM="offscreen:configfile=$work/screen.json" "$bin/screen_screenshots" "$out" "$suffix"
  # The reading aids, on the two most common kiosk displays.
  if [[ "$display" == 1920x1080 || "$display" == 1366x768 ]]; then
    QT_QPA_PLATFORM="offscreen:configfile=$work/screen.json" "$bin/screen_screenshots" "$out" "$suffix" --reading-aids
  fi
  # The out-of-service page: the store's database server is taken away, as when it is down.
  mv "$work/servers/store-101" "$work/servers/store-101.down"
  QT_QPA_PLATFORM="offscreen:configfile=$work/screen.json" "$bin/screen_screenshots" "$out" "$suffix" --out-of-service
  mv "$work/servers/store-101.down" "$work/servers/store-101"
done
