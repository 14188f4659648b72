#!/usr/bin/env bash
# Saves under faults: full file systems (no space, no inodes), a file mounted on its own from a
# full tmpfs, an immutable folder, a file size limit (ulimit -f), the superuser saving into a
# user's drive, another run holding the save lock (let go, and stalled), power cuts on XFS (its
# shutdown without a log flush, where the kernel has XFS), random SIGTERM and SIGKILL during
# saves on each path, a second run in a PID namespace of its own, and a piped key script larger
# than the room for its temporary file. After every run NOTE.ENV and envtune.cfg each hold
# the old or the complete new bytes, a run ended by SIGTERM leaves no temporary, and a save that
# fits the old files' space succeeds. Needs root for the mounts; elsewhere it says so and ends.
#   tools/faults.sh [BUILD_DIR] [KILLS_PER_PATH]
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
kills=${2:-150}
if [ "$(id -u)" -ne 0 ] || ! unshare -m true 2>/dev/null; then
  echo "faults: skipped: the mounts need root and a mount namespace of their own"; exit 0
fi
tools/install-deps.sh util-linux e2fsprogs xfsprogs strace >/dev/null
[ -x "$build/envtune" ] || { echo "faults: build $build/envtune first (tools/test.sh)"; exit 1; }
exec unshare -m --propagation private -- "$BASH" tools/faults-inner.sh "$build" "$kills"
