#!/usr/bin/env bash
# Builds the benchmarks (optimised, whatever the build type) and prints each one's table:
# every measured line beside its baseline, the ratio of their medians and the goal.
# Extra arguments go to every benchmark program (for example --benchmark_filter=box).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DENVTUNE_BENCH=ON >/dev/null
targets=$(cd bench && ls ./*.cpp | sed 's|^\./\(.*\)\.cpp$|bench_\1|')
# shellcheck disable=SC2086
cmake --build "$build" --target $targets >/dev/null
for t in $targets; do
  echo "== $t"
  "$build/bench/$t" "$@"
done
echo "== memory"
cmake --build "$build" --target envtune >/dev/null
python3 bench/memory.py "$build/envtune"
