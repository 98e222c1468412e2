#!/usr/bin/env bash
# Runs the built test suite several times in a row on a machine made busy on
# purpose, so that a test which only holds on an idle machine shows up.
# Usage: test-stress.sh <build dir> <runs> <ctest jobs> <busy loops> <cores> <minutes per run>
#   cores: empty for all of them, else the test runs and the busy loops are
#   pinned to the first <cores> cores (taskset).
# Every run must pass; the first failed run ends it with what its tests
# reported. The busy loops end with the script however it ends, and by
# themselves once all runs would have run out of time.
set -u
build="$1" runs="$2" jobs="$3" busy="$4" cores="$5" minutes="$6"
here="$(cd "$(dirname "$0")" && pwd)"

pin=()
if [ -n "$cores" ]; then
  command -v taskset >/dev/null || { echo "test-stress: taskset is missing (util-linux)" >&2; exit 2; }
  pin=(taskset -c "0-$((cores - 1))")
fi

loops=()
stop_loops() {
  for pid in "${loops[@]}"; do
    kill "$pid" 2>/dev/null
  done
  for pid in "${loops[@]}"; do
    wait "$pid" 2>/dev/null
  done
  loops=()
}
trap stop_loops EXIT
trap 'exit 130' INT TERM

limit=$((minutes * 60))
for ((i = 0; i < busy; i++)); do
  "${pin[@]}" timeout $((limit * runs + 60)) sh -c 'while :; do :; done' &
  loops+=("$!")
done

where="${cores:+ pinned to $cores cores}"
echo "test-stress: $runs run(s) of ctest -j $jobs$where beside $busy busy loop(s)"
cd "$build" || exit 2
for ((run = 1; run <= runs; run++)); do
  started=$(date +%s)
  echo "test-stress: run $run of $runs, $(date '+%F %T')"
  if ! "${pin[@]}" timeout --kill-after=30 "$limit" ctest --output-on-failure -j "$jobs"; then
    echo "test-stress: run $run of $runs failed after $(($(date +%s) - started)) s"
    bash "$here/test-failures.sh" .
    exit 1
  fi
  echo "test-stress: run $run of $runs passed in $(($(date +%s) - started)) s"
done
echo "test-stress: all $runs run(s) passed"
