#!/usr/bin/env bash
# The home page of the Windows build under Wine (English), from the real main window with the
# kiosk's own fonts: the demo deployment of bench/screen_screenshots.sh, reached through Wine's
# odbc32 and the host's unixODBC, and the Windows build's screen_screenshots under Qt's offscreen
# platform with one 1920 x 1080 screen.
#
#   bench/windows_screenshot.sh [OUTPUT_FILE]     (default: docs/screenshots/home-en-wine.png)
#
# Needs scripts/windows-build first; the demo deployment uses the Linux build in build/ (or
# $KIOSK_BUILD_DIR) for kiosk-config and the stand-in.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/windows-env"
windows_locate_toolchain
out="${1:-$root/docs/screenshots/home-en-wine.png}"
export KIOSK_BUILD_DIR="${KIOSK_BUILD_DIR:-$root/build}"
cmake --build "$KIOSK_BUILD_DIR" --target kiosk-config sqlserver_standin >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
eval "$("$root/scripts/demo-deployment" --no-events "$work")"
export WINEPREFIX="$windows_build_dir/wine-prefix" WINEDEBUG="${WINEDEBUG:--all}"
export WINEPATH
WINEPATH="$(windows_dll_path)"
wine="$(windows_wine)"
# The data directory of Wine's user: the demo configuration is copied there on the first run.
profile="$("$wine" cmd /c echo %USERPROFILE% 2>/dev/null | tr -d '\r')"
rm -rf "$("$wine" winepath -u "$profile" 2>/dev/null)/AppData/Local/Brindlow"

cd "$work/run"
# Qt splits the platform's arguments at ':', so the screen file is named relative to here.
cat >screen.json <<'JSON'
{"screens": [{"name": "kiosk", "x": 0, "y": 0, "width": 1920, "height": 1080,
              "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]}
JSON
mkdir -p shots
WINEQT_QPA_PLATFORM="offscreen:configfile=screen.json" timeout 300 "$wine" \
  "$windows_build_dir/bin/screen_screenshots.exe" shots
mkdir -p "$(dirname "$out")"
cp shots/home-en.png "$out"
echo "Saved $out"
