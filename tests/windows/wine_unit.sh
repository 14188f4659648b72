#!/usr/bin/env bash
# The unit tests built for Windows (tests/windows/CMakeLists.txt says which, and why the others
# cannot run there), each program under wine with SDL2.dll on its path.
# Usage: wine_unit.sh TEST_FOLDER DLL_FOLDER   (WINEPREFIX set by the caller)
set -euo pipefail
folder=$1 dlls=$2
wine=${WINE:-/usr/lib/wine/wine64}
filter=$(cat "$folder/gtest_filter.txt")
failed=0 count=0
for t in "$folder"/test_*.exe; do
  log=${t%.exe}.log
  set +e
  WINEPATH="Z:$dlls" timeout 600 "$wine" "$t" --gtest_brief=1 --gtest_filter="$filter" >"$log" 2>&1
  status=$?
  set -e
  count=$((count + 1))
  summary=$(tr -d '\r' <"$log" | grep -E '^\[  PASSED  \]|^\[  FAILED  \] [0-9]+ test' | tr '\n' ' ')
  printf '%-24s %s\n' "$(basename "$t")" "${summary:-status $status}"
  if [ "$status" != 0 ]; then
    failed=$((failed + 1))
    tr -d '\r' <"$log" | grep -E 'Failure|FAILED|Which is|Expected' | head -20
  fi
done
[ "$count" -gt 0 ] || { echo "wine_unit: no test programs in $folder" >&2; exit 1; }
[ "$failed" -eq 0 ] || { echo "wine_unit: $failed of $count programs failed" >&2; exit 1; }
echo "wine_unit: all $count programs passed"
