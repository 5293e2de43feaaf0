#!/bin/sh
# Runs every fuzz target for a set time on its seeds and its growing corpus,
# then prints how many inputs each one ran and what it found. Fails when
# any target stops on a crash, a timeout or a failed property.
#
#   run_fuzzers.sh BUILD_DIR SECONDS_PER_TARGET
set -u
build=$1
seconds=$2
targets="tga_fuzzer palette_file_fuzzer programs_fuzzer"

# The targets write small files on every run; a memory file system keeps
# the flushes to disk from setting the pace. The fuzzer ends its process
# without running the targets' clean-up, so their scratch directories go
# into one directory that is removed here.
parent=${TMPDIR:-/tmp}
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  parent=/dev/shm
fi
TMPDIR=$(mktemp -d "$parent/pixdex-fuzz-run-XXXXXX") || exit 1
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT

python3 "$(dirname "$0")/make_corpus.py" "$build/seeds" || exit 1
# What this run finds goes into a directory of its own, so that the crashes
# of an earlier run are kept and not counted again.
artifacts="$build/artifacts/$(date +%Y%m%d-%H%M%S)"
mkdir -p "$artifacts" "$build/logs"

failed=0
total=0
for target in $targets; do
  corpus="$build/corpus/$target"
  log="$build/logs/$target.log"
  mkdir -p "$corpus"
  echo "== $target: $seconds s"
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 \
    -close_fd_mask=1 -print_final_stats=1 \
    -artifact_prefix="$artifacts/$target-" \
    "$corpus" "$build/seeds/$target" >"$log" 2>&1
  status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  found=$(ls "$artifacts" | grep -c "^$target-")
  echo "   executions: ${runs:-unknown}, crashes: $found, exit status: $status"
  total=$((total + ${runs:-0}))
  if [ "$status" -ne 0 ] || [ "$found" -ne 0 ]; then
    failed=1
    tail -n 40 "$log"
    echo "   inputs kept in $artifacts"
  fi
done
echo "== total executions: $total"
exit $failed
