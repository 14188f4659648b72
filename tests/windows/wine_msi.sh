#!/usr/bin/env bash
# The MSI under wine: installed quietly, the program, its DLL, the Start-menu shortcut and the
# uninstall entry are there; the installed program answers --version and saves once; removed
# quietly, all of it is gone.
# The zip, unpacked anywhere, runs the same.
# Usage: wine_msi.sh MSI ZIP WORK_FOLDER   (WINEPREFIX set by the caller)
set -euo pipefail
msi=$1 zip=$2 work=$3
wine=${WINE:-/usr/lib/wine/wine64}
failures=0
check() {
  local name=$1; shift
  if "$@"; then printf '%-60s ok\n' "$name"; else printf '%-60s FAILED\n' "$name"; failures=$((failures + 1)); fi
}
code=$(msiinfo export "$msi" Property | awk '$1 == "ProductCode" { print $2 }' | tr -d '\r')
key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$code"
program_files=$("$wine" winepath -u 'C:\Program Files\Envtune' 2>/dev/null | tr -d '\r')
rm -rf "$work"; mkdir -p "$work/C/_DAT"

"$wine" msiexec /x "$code" /qn >/dev/null 2>&1 || true   # a copy a failed run left
"$wine" msiexec /i "Z:$msi" /qn
check "installed: envtune.exe, SDL2.dll and the licence in Program Files\\Envtune" \
  test -f "$program_files/envtune.exe" -a -f "$program_files/SDL2.dll" -a -f "$program_files/LICENSE.txt"
check "installed: a Start-menu shortcut" bash -c "[ -n \"\$(find '$WINEPREFIX/drive_c' -name Envtune.lnk -path '*Start Menu*')\" ]"
check "installed: the uninstall entry names Envtune" \
  bash -c "'$wine' reg query '$key' /v DisplayName 2>/dev/null | tr -d '\r' | grep -q 'Envtune'"
set +e
"$wine" "C:\\Program Files\\Envtune\\envtune.exe" --version >"$work/version" 2>&1; version_status=$?
ENVTUNE_FRONTEND=headless ENVTUNE_DRIVES="C=Z:$work/C" ENVTUNE_KEYS="F10 F3" \
  "$wine" "C:\\Program Files\\Envtune\\envtune.exe" >"$work/out" 2>"$work/err"; save_status=$?
set -e
check "the installed program answers --version" bash -c "[ $version_status = 0 ] && grep -qi envtune '$work/version'"
check "the installed program saves" bash -c "[ $save_status = 0 ] && [ -s '$work/C/_DAT/note.env' ]"

"$wine" msiexec /x "Z:$msi" /qn
check "removed: the program folder is gone" test ! -e "$program_files/envtune.exe"
check "removed: the shortcut is gone" bash -c "[ -z \"\$(find '$WINEPREFIX/drive_c' -name Envtune.lnk -path '*Start Menu*')\" ]"
check "removed: the uninstall entry is gone" bash -c "! '$wine' reg query '$key' >/dev/null 2>&1"
mkdir -p "$work/unzipped" "$work/Z/_DAT"
unzip -q "$zip" -d "$work/unzipped"
unpacked=$(ls -d "$work/unzipped"/Envtune-*)
set +e
ENVTUNE_FRONTEND=headless ENVTUNE_DRIVES="C=Z:$work/Z" ENVTUNE_KEYS="F10 F3" "$wine" "$unpacked/envtune.exe" \
  >"$work/out" 2>"$work/err"; zip_status=$?
set -e
check "the zip: unpacked, the program saves" bash -c "[ $zip_status = 0 ] && [ -s '$work/Z/_DAT/note.env' ]"
[ "$failures" -eq 0 ] || { echo "wine_msi: $failures failed" >&2; exit 1; }
echo "wine_msi: all passed"
