#!/usr/bin/env bash
# The MSI's own pages: the tables hold together (every control a dialog names, every event's
# control and the default font exist; the licence page comes before the install script, only
# when not yet installed, and the end pages after it), and under wine on an Xvfb of its own a
# full-UI install shows the licence page with the licences shipped, its Install disabled until
# "I accept" is ticked, then the finish page; Cancel leads to the cancelled page and installs
# nothing; a removal shows no licence and an end page that says removed.
# Usage: wine_msi_pages.sh MSI INSTALLER_PAGE_EXE WORK_FOLDER   (WINEPREFIX set by the caller)
set -euo pipefail
msi=$1 page=$2 work=$3
wine=${WINE:-/usr/lib/wine/wine64}
failures=0
check() {
  local name=$1; shift
  if "$@"; then printf '%-66s ok\n' "$name"; else printf '%-66s FAILED\n' "$name"; failures=$((failures + 1)); fi
}
rm -rf "$work"; mkdir -p "$work"
for t in Dialog Control ControlEvent ControlCondition TextStyle Property InstallUISequence; do
  msiinfo export "$msi" "$t" | tr -d '\r' | tail -n +4 >"$work/$t"
done

# What Windows Installer's validation (ICE17, ICE20, ICE31 and the like) would refuse.
check "the tables: each control a dialog or control names is on that dialog" awk -F'\t' '
  FILENAME ~ /Control$/ { have[$1 SUBSEP $2] = 1; if ($11 != "") want[$1 SUBSEP $11] = 1; next }
  { for (i = 8; i <= 10; i++) if ($i != "") want[$1 SUBSEP $i] = 1 }
  END { for (w in want) if (!(w in have)) { split(w, p, SUBSEP); print "missing " p[1] "." p[2] > "/dev/stderr"; bad = 1 }
        exit bad }' "$work/Control" "$work/Dialog"
check "the tables: each event's and condition's control exists" awk -F'\t' '
  FILENAME ~ /Control$/ { have[$1 SUBSEP $2] = 1; next }
  !(($1 SUBSEP $2) in have) { print "no control " $1 "." $2 > "/dev/stderr"; bad = 1 } END { exit bad }' \
  "$work/Control" "$work/ControlEvent" "$work/ControlCondition"
check "the tables: the default UI font is a text style" bash -c "
  font=\$(awk -F'\t' '\$1 == \"DefaultUIFont\" { print \$2 }' '$work/Property')
  [ -n \"\$font\" ] && awk -F'\t' -v f=\"\$font\" '\$1 == f { found = 1 } END { exit !found }' '$work/TextStyle'"
sequence() { awk -F'\t' -v a="$1" '$1 == a { print $3 "|" $2 }' "$work/InstallUISequence"; }
at() { awk -F'\t' -v a="$1" '$1 == a { print $3 }' "$work/InstallUISequence"; }
check "the UI sequence: the licence page after costing, before the script, if not installed" \
  bash -c "[ '$(sequence LicenseDlg | cut -d'|' -f2)' = 'NOT Installed' ] &&
           (( $(at CostFinalize) < $(at LicenseDlg) && $(at LicenseDlg) < $(at ExecuteAction) ))"
check "the UI sequence: finished, cancelled and failed pages at the end" \
  bash -c "[ '$(sequence ExitDlg)' = '-1|' ] && [ '$(sequence UserExitDlg)' = '-2|' ] &&
           [ '$(sequence FatalErrorDlg)' = '-3|' ] && grep -qP '^ExitDlg\t' '$work/Dialog'"

# Wine's processes take the display of the first one: none may be left from the suites before.
/usr/lib/wine/wineserver -w
exec {fd}>"$work/display"
Xvfb -displayfd "$fd" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
exec {fd}>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=:$(cat "$work/display")
product_code() { msiinfo export "$1" Property | awk '$1 == "ProductCode" { print $2 }' | tr -d '\r'; }
code=$(product_code "$msi")
program_files=$("$wine" winepath -u 'C:\Program Files\Envtune' 2>/dev/null | tr -d '\r')
"$wine" msiexec /x "$code" ALLUSERS=1 /qn >/dev/null 2>&1 || true
rm -rf "$program_files"
installer=
finish() {
  [ -z "$installer" ] || kill "$installer" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap finish EXIT
accept='I &accept the terms of these licences'
title='Envtune Setup'

# Cancelled at the licence page: the cancelled page, and nothing installed.
"$wine" msiexec /i "Z:$msi" ALLUSERS=1 >/dev/null 2>&1 &
installer=$!
# A page's controls, as the helper prints them, into a file. An installer whose page never
# came is ended, so that a fault fails the test rather than hanging it.
at_page() { local into=$1; shift; "$wine" "$page" "$title" "$@" 2>/dev/null >"$into.raw"; local s=$?
             tr -d '\r' <"$into.raw" >"$into"; return $s; }
check "cancel: the licence page comes and takes Cancel" at_page "$work/cancel" Licence 30 Cancel
[ -s "$work/cancel" ] || [ -n "$(xdotool search --onlyvisible --name . 2>/dev/null)" ] ||
  echo "wine_msi_pages: wine's msiexec opened no window at all on the Xvfb display"
at_page "$work/cancelled" "Setup was cancelled" 20 '&Finish' || kill "$installer"
check "cancel: the cancelled page follows" grep -q 'Nothing was installed' "$work/cancelled"
set +e; wait "$installer"; cancel_status=$?; set -e
installer=
# 1602, as the low byte of a Linux exit status.
check "cancel: msiexec ends with 1602 (cancelled), nothing installed" \
  bash -c "[ $cancel_status = $((1602 % 256)) ] && [ ! -e '$program_files' ]"

"$wine" msiexec /i "Z:$msi" ALLUSERS=1 >/dev/null 2>&1 &
installer=$!
# Clicks Install (nothing may happen), ticks, unticks, ticks; Install is clicked next.
at_page "$work/licence" Licence 30 '&Install' "$accept" "$accept" "$accept" || true
xdotool search --onlyvisible --name "^$title\$" >"$work/x-windows" 2>/dev/null || true
import -window root "$work/licence.png" 2>/dev/null || true
# The controls as printed after each click: state NAME (enabled or disabled), of the step N.
state() { awk -F'\t' -v n="$1" -v b="$2" '/^-- click/ { step++; next } step == n && $3 == b { print $2 }' "$work/licence"; }
check "the licence page is a window on the X display (found by xdotool)" test -s "$work/x-windows"
check "the licence page shows Envtune's licence and the libraries' notices" \
  bash -c "grep -P '^RichEdit\\w*\t' '$work/licence' | head -1 | grep -q 'MIT License.*== SDL2.*== libpng.*== zlib.*== winpthreads'"
check "Install is disabled until the licence is accepted; a click does nothing" \
  bash -c "[ '$(state 0 '&Install')' = disabled ] && [ '$(state 1 '&Install')' = disabled ] && [ ! -e '$program_files' ]"
check "ticked, Install is enabled; unticked, disabled again" \
  bash -c "[ '$(state 2 '&Install')' = enabled ] && [ '$(state 3 '&Install')' = disabled ] && [ '$(state 4 '&Install')' = enabled ]"
"$wine" "$page" "$title" Licence 5 '&Install' >/dev/null 2>&1 || true
at_page "$work/finished" 'Envtune is installed' 60 '&Finish' || kill "$installer"
check "installed, the finish page says so" grep -q 'Envtune [0-9.]* is installed' "$work/finished"
set +e; wait "$installer"; install_status=$?; set -e
installer=
check "msiexec ends with 0, the programs installed" \
  bash -c "[ $install_status = 0 ] && [ -f '$program_files/envtunew.exe' ]"
"$wine" msiexec /x "Z:$msi" ALLUSERS=1 >/dev/null 2>&1 &
installer=$!
at_page "$work/removed" 'Envtune is removed' 30 '&Finish' || kill "$installer"
set +e; wait "$installer"; remove_status=$?; set -e
installer=
check "removed with its pages: no licence, the end page says removed" \
  bash -c "[ $remove_status = 0 ] && grep -q 'Envtune [0-9.]* is removed' '$work/removed' &&
           ! grep -q 'is installed' '$work/removed' && [ ! -e '$program_files' ]"
[ "$failures" -eq 0 ] || { echo "wine_msi_pages: $failures failed" >&2; exit 1; }
echo "wine_msi_pages: all passed"
