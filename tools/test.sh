#!/usr/bin/env bash
# Builds Envtune with warnings as errors and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build -G Ninja -DENVTUNE_WERROR=ON -DENVTUNE_TESTS=ON -DENVTUNE_BENCH=ON >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure -j "$(nproc)"
