#!/usr/bin/env bash
# Runs every fuzz target of a fuzzing build for a bounded number of inputs: a scratch corpus
# first, the committed seeds second. The seed and the counts are fixed, so a run can be
# repeated; FUZZ_SCALE multiplies the counts for longer runs. Any finding fails the run and is
# left in fuzz-findings/.
set -euo pipefail
build=${1:?usage: tools/fuzz.sh BUILD_DIR}
scale=${FUZZ_SCALE:-1}
cd "$(dirname "$0")/.."
# About a minute each on one core of the machine CI runs on.
declare -A runs=([config_load_fuzz]=120000 [config_roundtrip_fuzz]=25000 [dos_path_fuzz]=150000
                 [key_stream_fuzz]=12000 [tty_keys_fuzz]=400000 [tty_view_fuzz]=1000
                 [kitty_picture_fuzz]=15000)
mkdir -p fuzz-findings
# A quarantine of 64 MB still holds every block freed during an input many times over; the
# default 256 MB only costs page faults. Ten frames of each allocation's stack are kept for the
# reports.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=64:malloc_context_size=10}
pids=()
for bin in "$build"/tests/fuzz/fuzz_*; do
  name=$(basename "$bin"); name=${name#fuzz_}
  scratch=$(mktemp -d)
  "$bin" -seed="${FUZZ_SEED:-1}" -runs=$(( ${runs[$name]:-10000} * scale )) -max_total_time=$(( 600 * scale )) \
    -max_len=4096 -timeout=30 -rss_limit_mb=2048 \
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
