#!/usr/bin/env bash
# Runs every fuzz target for a bounded time on its seeds: scripts/fuzz.sh <build dir> [seconds].
# New inputs go to <build dir>/fuzz/corpus/<target>, crashes to <build dir>/fuzz/crashes/.
set -euo pipefail

build=${1:?build dir}
seconds=${2:-60}
seeds="$(cd "$(dirname "$0")/.." && pwd)/fuzz/corpus"
mkdir -p "$build/fuzz/crashes"
status=0
for seed in "$seeds"/*/; do
  name=$(basename "$seed")
  corpus="$build/fuzz/corpus/$name"
  mkdir -p "$corpus"
  echo "fuzz: $name for ${seconds}s"
  "$build/fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/fuzz/crashes/$name-" "$corpus" "$seed" >"$build/fuzz/$name.log" 2>&1 || {
    status=1
    echo "fuzz: $name failed; see $build/fuzz/$name.log and $build/fuzz/crashes/"
  }
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)' "$build/fuzz/$name.log" || true
done
exit $status
