#!/usr/bin/env bash
# Builds Envtune and runs it: a window where there is a display, the terminal view elsewhere.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build -G Ninja -DENVTUNE_TESTS=OFF -DENVTUNE_BENCH=OFF >/dev/null
cmake --build build --target envtune
exec build/envtune "$@"
