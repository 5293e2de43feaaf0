#!/bin/sh
# Runs the end-to-end tests against the Windows programs under Wine:
#
#   tools/windows/run-e2e-under-wine.sh WINDOWS_BUILD_DIR NATIVE_BUILD_DIR [JOBS]
#
# WINDOWS_BUILD_DIR holds pixdex.exe, swatchgrab.exe, swatchdraw.exe and
# pixdraw.exe (a MinGW-w64 build tree or a flat directory); NATIVE_BUILD_DIR
# holds the native test build with tests/e2e_test and builtin-palette.lmp.
# The test cases are split into JOBS shards that run side by side (default
# 4).
#
# Wine gets a private prefix inside WINDOWS_BUILD_DIR, or the one that
# PIXDEX_WINEPREFIX names, created on the first run. A wine server is
# started for the whole run and booted with its standard streams on
# /dev/null: the background services that Wine starts with its first program
# would otherwise inherit, and hold open, the pipes through which a test
# reads a program's output.
set -eu

if [ $# -lt 2 ]; then
  echo "usage: $0 WINDOWS_BUILD_DIR NATIVE_BUILD_DIR [JOBS]" >&2
  exit 2
fi
windows_dir=$(cd "$1" && pwd)
native_dir=$(cd "$2" && pwd)
jobs=${3:-4}

loader=${WINE_LOADER:-/usr/lib/wine/wine64}
server=${WINESERVER:-$(dirname "$loader")/wineserver}
e2e_test=$native_dir/tests/e2e_test
for needed in "$loader" "$server" "$e2e_test"; do
  if [ ! -x "$needed" ]; then
    echo "$0: $needed is missing" >&2
    exit 2
  fi
done

export WINEPREFIX="${PIXDEX_WINEPREFIX:-$windows_dir/wineprefix}"
# Wine turns the command line and file names from the host's character set
# into UTF-16 and back: UTF-8, so that every name a test gives reaches the
# programs as it was written.
export LC_ALL=C.UTF-8
export WINEDEBUG=-all
# No Mono or Gecko: the programs are plain console programs.
export WINEDLLOVERRIDES="mscoree,mshtml="

quietly() { "$@" </dev/null >/dev/null 2>&1; }
if [ ! -d "$WINEPREFIX" ]; then
  echo "Creating the Wine prefix $WINEPREFIX"
  quietly "$loader" wineboot --init
  quietly "$server" -w
fi
# A server that stays up until it is told to stop, so that the services that
# wineboot starts now, away from any test's pipes, serve every test.
quietly "$server" -k || true
quietly "$server" -w || true
stop_server() { quietly "$server" -k || true; }
trap stop_server EXIT
quietly "$server" -p
quietly "$loader" wineboot

export SUITE_PROGRAM_DIR="$windows_dir"
export SUITE_PROGRAM_SUFFIX=.exe
export SUITE_PROGRAM_RUNNER="$loader"

logs=$(mktemp -d "${TMPDIR:-/tmp}/wine-e2e.XXXXXX")
# Wine maps a few pages at fixed addresses as each program starts, and now
# and then (about one start in two thousand here) address-space
# randomisation has put something there first: the start then fails with
# "failed to map the shared user data", exit status 1 and no output. The
# tests and the programs they start run with randomisation off.
shard=0
while [ "$shard" -lt "$jobs" ]; do
  GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$shard \
    setarch "$(uname -m)" -R \
    "$e2e_test" --gtest_brief=1 >"$logs/$shard.log" 2>&1 &
  echo $! >"$logs/$shard.pid"
  shard=$((shard + 1))
done

failed=0
shard=0
while [ "$shard" -lt "$jobs" ]; do
  if ! wait "$(cat "$logs/$shard.pid")"; then failed=1; fi
  cat "$logs/$shard.log"
  shard=$((shard + 1))
done
# The shards' closing counts, added up: "[  PASSED  ] 3 tests." and the like;
# in brief output a failed test has only its own line, "[  FAILED  ] Name
# (12 ms)".
counts=$(cat "$logs"/*.log | awk '
  /^\[  PASSED  \] [0-9]+ test/ { passed += $4 }
  /^\[  FAILED  \] [^ ]+ \([0-9]+ ms\)$/ { failed += 1 }
  /^\[  SKIPPED \] [0-9]+ test/ { skipped += $4 }
  END { printf "%d passed, %d failed, %d skipped", passed, failed, skipped }')
rm -rf "$logs"

echo "wine: $counts"
if [ "$failed" -ne 0 ]; then
  echo "End-to-end tests under Wine: FAILED"
  exit 1
fi
