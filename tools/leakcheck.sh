#!/bin/sh
# Runs the end-to-end tests with every run of the program under valgrind's leak check
# (ENVTUNE_E2E_VALGRIND=1): a lost block or a memory error fails the test that made the run.
# Usage: tools/leakcheck.sh path/to/test_e2e [more gtest arguments]
#
# The window and terminal tests (Window*, Tty*) start the program through Xvfb or tmux, not
# through the runner that adds valgrind, so they would only run again unchecked: left out.
set -eu

if [ $# -lt 1 ] || [ ! -x "$1" ]; then
    echo "usage: $0 path/to/test_e2e [gtest arguments]" >&2
    exit 2
fi
if ! command -v valgrind >/dev/null 2>&1; then
    echo "leakcheck: valgrind is not installed" >&2
    exit 2
fi
test_e2e=$1
shift

start=$(date +%s)
status=0
ENVTUNE_E2E_VALGRIND=1 "$test_e2e" --gtest_filter='-Window*:Tty*' "$@" || status=$?
echo "leakcheck: $(($(date +%s) - start)) s, status $status"
exit "$status"
