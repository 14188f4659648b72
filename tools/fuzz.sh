#!/usr/bin/env bash
# Runs every fuzz target of a fuzzing build for a bounded time: a scratch corpus first, the
# committed seeds second. Any finding fails the run and is left in fuzz-findings/.
set -euo pipefail
build=${1:?usage: tools/fuzz.sh BUILD_DIR [SECONDS]}
seconds=${2:-60}
cd "$(dirname "$0")/.."
mkdir -p fuzz-findings
pids=()
for bin in "$build"/tests/fuzz/fuzz_*; do
  name=$(basename "$bin"); name=${name#fuzz_}
  scratch=$(mktemp -d)
  "$bin" -max_total_time="$seconds" -max_len=4096 -timeout=20 -rss_limit_mb=2048 \
    -artifact_prefix="fuzz-findings/$name-" "$scratch" "tests/fuzz/corpus/$name" \
    >"fuzz-findings/$name.log" 2>&1 &
  pids+=("$!:$name")
done
status=0
for entry in "${pids[@]}"; do
  pid=${entry%%:*}; name=${entry#*:}
  if wait "$pid"; then
    echo "$name: $(grep -E '^#[0-9]+.*DONE' "fuzz-findings/$name.log" | tail -1)"
  else
    echo "$name: FINDING"; tail -30 "fuzz-findings/$name.log"; status=1
  fi
done
exit $status
