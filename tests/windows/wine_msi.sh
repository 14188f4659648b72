#!/usr/bin/env bash
# The MSI under wine: what it holds (file versions, the licences, no elevation asked for); a
# per-machine install (ALLUSERS=1) with the programs, the Start-menu shortcut to the window
# program and a complete uninstall entry; the installed programs answer --version and save; a
# second build of the same version installed over the first leaves one product; removed, all of
# it is gone. A per-user install (ALLUSERS="", as a user without administrator rights gets it)
# lands in the user's folders. The zip, unpacked anywhere, runs the same.
# Wine writes every uninstall entry under HKLM and has no accounts without administrator
# rights: the per-user entry under HKCU and an install by a standard user are Windows's own.
# Usage: wine_msi.sh MSI SECOND_BUILD_MSI ZIP WORK_FOLDER   (WINEPREFIX set by the caller)
set -euo pipefail
msi=$1 second=$2 zip=$3 work=$4
wine=${WINE:-/usr/lib/wine/wine64}
failures=0
check() {
  local name=$1; shift
  if "$@"; then printf '%-66s ok\n' "$name"; else printf '%-66s FAILED\n' "$name"; failures=$((failures + 1)); fi
}
product_code() { msiinfo export "$1" Property | awk '$1 == "ProductCode" { print $2 }' | tr -d '\r'; }
uninstall_key() { echo "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$1"; }
entry() {   # product code, value name: the value as reg prints it
  "$wine" reg query "$(uninstall_key "$1")" /v "$2" 2>/dev/null | tr -d '\r' | awk -v n="$2" '$1 == n { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'
}
unix_path() { "$wine" winepath -u "$1" 2>/dev/null | tr -d '\r'; }
shortcuts() { find "$WINEPREFIX/drive_c" -name Envtune.lnk -path '*Start Menu*' 2>/dev/null; }
export -f entry uninstall_key shortcuts
export wine
code=$(product_code "$msi") code2=$(product_code "$second")
program_files=$(unix_path 'C:\Program Files\Envtune')
per_user=$(unix_path "$("$wine" cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')\\Programs\\Envtune")
rm -rf "$work"; mkdir -p "$work/C/_DAT"
# What a failed run may have left in this prefix of the tests' own.
for c in "$code" "$code2"; do "$wine" msiexec /x "$c" /qn >/dev/null 2>&1 || true; done
rm -rf "$program_files" "$per_user"

check "two builds of one version are two products (new ProductCode)" test "$code" != "$code2"
check "the package asks for no elevation (a standard user may install it)" \
  bash -c "(( \$(msiinfo suminfo '$msi' | awk '\$1 == \"Source:\" { print \$2 }') & 8 ))"
msiinfo export "$msi" File | tr -d '\r' >"$work/files"
check "the File table carries the programs' and SDL2.dll's versions" \
  bash -c "grep -qP '^envtune.exe\t.*\t1\\.0\\.\\d+\\.0\t1033\t' '$work/files' &&
           grep -qP '^envtunew.exe\t.*\t\\d+\\.\\d+\\.\\d+\\.0\t' '$work/files' && grep -qP '^SDL2.dll\t.*\t2\\.\\d+\\.\\d+\\.0\t' '$work/files'"

"$wine" msiexec /i "Z:$msi" ALLUSERS=1 /qn
check "installed: envtune.exe, envtunew.exe, SDL2.dll in Program Files\\Envtune" \
  test -f "$program_files/envtune.exe" -a -f "$program_files/envtunew.exe" -a -f "$program_files/SDL2.dll"
check "installed: Envtune's licence and the notices of SDL2, libpng, zlib, winpthreads" \
  bash -c "[ -f '$program_files/LICENSE.txt' ] && for n in SDL2 libpng zlib winpthreads; do
             grep -q \"^== \$n\" '$program_files/THIRD-PARTY-NOTICES.txt' || exit 1; done"
check "installed: one Start-menu shortcut, to the window program" \
  bash -c "[ \$(shortcuts | wc -l) = 1 ] && grep -qa 'envtunew.exe' \"\$(shortcuts)\""
check "the uninstall entry: name, version, publisher" \
  bash -c "[ \"\$(entry $code DisplayName)\" = Envtune ] && [ -n \"\$(entry $code DisplayVersion)\" ] &&
           [ -n \"\$(entry $code Publisher)\" ]"
check "the uninstall entry: help link, home page, install location, no Change" \
  bash -c "entry $code HelpLink | grep -q '^https\\?://' && entry $code URLInfoAbout | grep -q '^https\\?://' &&
           [ \"\$(entry $code InstallLocation)\" = 'C:\\Program Files\\Envtune\\' ] && [ \"\$(entry $code NoModify)\" = 0x1 ]"
set +e
"$wine" "C:\\Program Files\\Envtune\\envtune.exe" --version >"$work/version" 2>&1; version_status=$?
ENVTUNE_FRONTEND=headless ENVTUNE_DRIVES="C=Z:$work/C" ENVTUNE_KEYS="F10 F3" \
  "$wine" "C:\\Program Files\\Envtune\\envtune.exe" >"$work/out" 2>"$work/err"; save_status=$?
set -e
check "the installed program answers --version" bash -c "[ $version_status = 0 ] && grep -qi envtune '$work/version'"
check "the installed program saves" bash -c "[ $save_status = 0 ] && [ -s '$work/C/_DAT/note.env' ]"

# Every CI build makes a new package of the same version: it replaces the one installed.
"$wine" msiexec /i "Z:$second" ALLUSERS=1 /qn
check "a rebuild of the same version installed over it: one product left" \
  bash -c "! '$wine' reg query '$(uninstall_key "$code")' >/dev/null 2>&1 && [ \"\$(entry $code2 DisplayName)\" = Envtune ]"
check "... with its files and one shortcut" \
  bash -c "[ -f '$program_files/envtunew.exe' ] && [ \$(shortcuts | wc -l) = 1 ]"

"$wine" msiexec /x "Z:$second" /qn
check "removed: the program folder is gone" test ! -e "$program_files"
check "removed: the shortcut is gone" bash -c "[ -z \"\$(shortcuts)\" ]"
check "removed: the uninstall entry is gone" bash -c "! '$wine' reg query '$(uninstall_key "$code2")' >/dev/null 2>&1"

"$wine" msiexec /i "Z:$msi" 'ALLUSERS=""' /qn
check "per user: the programs in %LOCALAPPDATA%\\Programs\\Envtune, not Program Files" \
  bash -c "[ -f '$per_user/envtunew.exe' ] && [ ! -e '$program_files' ]"
check "per user: the shortcut in the user's own Start menu" \
  bash -c "shortcuts | grep -q '/users/[^/]*/AppData/Roaming/Microsoft/Windows/Start Menu/'" 
# Windows removes a product in the context it was installed in; wine must be told again.
"$wine" msiexec /x "Z:$msi" 'ALLUSERS=""' /qn
check "per user, removed: nothing left" bash -c "[ ! -e '$per_user' ] && [ -z \"\$(shortcuts)\" ]"

mkdir -p "$work/unzipped" "$work/Z/_DAT"
unzip -q "$zip" -d "$work/unzipped"
unpacked=$(ls -d "$work/unzipped"/Envtune-*)
set +e
ENVTUNE_FRONTEND=headless ENVTUNE_DRIVES="C=Z:$work/Z" ENVTUNE_KEYS="F10 F3" "$wine" "$unpacked/envtune.exe" \
  >"$work/out" 2>"$work/err"; zip_status=$?
set -e
check "the zip: both programs and the notices; unpacked, the program saves" \
  bash -c "[ $zip_status = 0 ] && [ -s '$work/Z/_DAT/note.env' ] && [ -f '$unpacked/envtunew.exe' ] &&
           [ -f '$unpacked/THIRD-PARTY-NOTICES.txt' ]"
[ "$failures" -eq 0 ] || { echo "wine_msi: $failures failed" >&2; exit 1; }
echo "wine_msi: all passed"
