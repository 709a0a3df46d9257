#!/usr/bin/env bash
# The Windows leg's own logic (scripts/windows-env), on the build machine: which toolchain cache a
# Windows build uses, and which tests a run under Wine lists as not run.
# Prints one line per failed check and ends with status 1 if any failed.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/windows-env"

failures=0
check() {
  # check LABEL EXPECTED ACTUAL
  if [[ "$2" != "$3" ]]; then
    echo "FAILED: $1"
    echo "  expected: $(sed -n l <<<"$2")"
    echo "  actual:   $(sed -n l <<<"$3")"
    failures=$((failures + 1))
  fi
}

# --- the tests not run, by ctest's status
not_run="$(windows_tests_not_run <<'LOG'
Test project /build-windows
    Start 1: Update.ASkippedVersionIsAskedAgain
    Start 2: Startup.DrivesTheProgramThroughVnc
1/6 Test #1: Update.ASkippedVersionIsAskedAgain ...   Passed    0.41 sec
    Start 3: Printer.Not Run Either
2/6 Test #2: Startup.DrivesTheProgramThroughVnc ...***Skipped   0.02 sec
3/6 Test #3: Printer.Not Run Either ...............   Passed    0.10 sec
    Start 4: Display.Disabled
4/6 Test #4: Display.Disabled .....................***Not Run (Disabled)   0.00 sec
    Start 5: Odbc.MissingExecutable
5/6 Test #5: Odbc.MissingExecutable ...............***Not Run   0.00 sec
    Start 6: Odbc.Fails
6/6 Test #6: Odbc.Fails ...........................***Failed    1.20 sec

67% tests passed, 1 tests failed out of 5

The following tests did not run:
	  2 - Startup.DrivesTheProgramThroughVnc (Skipped)
	  4 - Display.Disabled (Disabled)

The following tests FAILED:
	  5 - Odbc.MissingExecutable (Not Run)
	  6 - Odbc.Fails (Failed)
LOG
)"
check "tests not run: by ctest's status, once each, never a passing test named so" \
  "2/6 Test #2: Startup.DrivesTheProgramThroughVnc ...***Skipped   0.02 sec
4/6 Test #4: Display.Disabled .....................***Not Run (Disabled)   0.00 sec
5/6 Test #5: Odbc.MissingExecutable ...............***Not Run   0.00 sec" "$not_run"

# --- which toolchain cache a Windows build uses
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
windows_cache_root="$work/cache"
today="mingw 12.2.0-14
qt6-base 6.4.2+dfsg-10
openssl 3.0.22-1~deb12u2"
# What apt offers "today", instead of asking apt.
windows_candidate_versions() { echo "$today"; }

# make_cache VERSIONS [WANTED [BUILT]]: a cache folder as scripts/windows-toolchain leaves it;
# without WANTED, one whose build has not finished.
make_cache() {
  local dir
  dir="$windows_cache_root/$(windows_key_of <<<"$1")"
  mkdir -p "$dir/prefix"
  echo "$1" >"$dir/versions"
  if (($# > 1)); then
    printf 'key: %s\nwanted: %s\nbuilt: %s in 20 min with 8 jobs\n' "$(basename "$dir")" \
      "$(windows_key_of <<<"$2")" "${3:-2026-12-01T08:00:00Z}" >"$dir/complete"
  fi
  echo "$dir"
}
# located: what windows_locate_toolchain chose, on one line.
located() {
  windows_locate_toolchain
  echo "$(basename "$windows_toolchain") ready=$windows_toolchain_ready current=$windows_toolchain_current"
}
today_key="$(windows_key_of <<<"$today")"

check "the key names every version" \
  "mingw-12.2.0-14_qt6-base-6.4.2-dfsg-10_openssl-3.0.22-1-deb12u2" "$today_key"

check "no cache: where today's would go, not ready" "$today_key ready=0 current=0" "$(located)"

older="mingw 12.2.0-14
qt6-base 6.4.2+dfsg-10
openssl 3.0.20-1~deb12u2"
older_dir="$(make_cache "$older" "$older")"
check "apt's candidate moved: the complete older cache is used" \
  "$(basename "$older_dir") ready=1 current=0" "$(located)"
windows_locate_toolchain
check "apt's candidate moved: what differs is named" "openssl 3.0.20-1~deb12u2 -> 3.0.22-1~deb12u2" \
  "$windows_toolchain_drift"

make_cache "$today" >/dev/null
check "a build of today's versions that has not finished is not used" \
  "$(basename "$older_dir") ready=1 current=0" "$(located)"

rm -rf "$windows_cache_root"
# Today's openssl source was not served, so the build fell back to the one before: the cache is
# named after what was built and is the one of today's candidates.
fallback_dir="$(make_cache "$older" "$today")"
check "a cache built from other sources than the candidates it was started for is current" \
  "$(basename "$fallback_dir") ready=1 current=1" "$(located)"
windows_locate_toolchain
check "the name says the openssl built, not the one asked for" \
  "mingw-12.2.0-14_qt6-base-6.4.2-dfsg-10_openssl-3.0.20-1-deb12u2" "$windows_key"

rm -rf "$windows_cache_root"
make_cache "mingw 12.2.0-14
qt6-base 6.4.2+dfsg-9
openssl 3.0.15-1~deb12u1" "mingw 12.2.0-14" 2026-11-02T08:00:00Z >/dev/null
newer_dir="$(make_cache "$older" "$older" 2026-12-01T08:00:00Z)"
check "two older caches: the one built last is used" \
  "$(basename "$newer_dir") ready=1 current=0" "$(located)"

if ((failures)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
