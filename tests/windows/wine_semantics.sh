#!/usr/bin/env bash
# What Windows does differently, each checked on envtune.exe (or the seam) under wine: another
# program holding NOTE.ENV open, Ctrl+C during a save, the default drive under %LOCALAPPDATA%,
# the terminal view asked for, and the version.
# Usage: wine_semantics.sh BUILD_FOLDER WORK_FOLDER   (WINEPREFIX set by the caller)
set -euo pipefail
build=$1 work=$2
wine=${WINE:-/usr/lib/wine/wine64}
exe=$build/envtune.exe
helpers=$build/tests/windows
failures=0
check() {   # name, then a command that succeeds when the behaviour holds
  local name=$1; shift
  if "$@"; then printf '%-60s ok\n' "$name"; else printf '%-60s FAILED\n' "$name"; failures=$((failures + 1)); fi
}
envtune() {   # drive folder, keys; standard error to $work/err, status to $work/status
  set +e
  ENVTUNE_FRONTEND=headless ENVTUNE_DRIVES="C=Z:$1" ENVTUNE_KEYS="$2" "$wine" "$exe" >"$work/out" 2>"$work/err"
  echo $? >"$work/status"
  set -e
}
# A host path as the program's lines show it: wine's drive Z: with Windows's backslashes.
shown() { local p="Z:$1"; echo "${p//\//\\}"; }
rm -rf "$work"; mkdir -p "$work"

# Another program has NOTE.ENV open. Sharing everything (most editors), the save replaces it;
# letting nobody else write, the save fails with status 5 and says why, the old text stays and
# no temporary is left.
held_open() {   # share|deny
  local d=$work/held-$1
  mkdir -p "$d/_DAT"; printf 'old\r\n' >"$d/_DAT/NOTE.ENV"
  rm -f "$work/ready" "$work/release"
  "$wine" "$helpers/hold_open.exe" "$1" "Z:$d/_DAT/NOTE.ENV" "Z:$work/ready" "Z:$work/release" &
  local holder=$!
  for _ in $(seq 200); do [ -e "$work/ready" ] && break; sleep 0.05; done
  envtune "$d" "F10 F3 shot=Z:$d.png Enter"
  touch "$work/release"; wait "$holder" || true
  cp "$work/err" "$d.err"; cp "$work/status" "$d.status"
}
held_open share
check "a file held open, shared: the save replaces it" \
  bash -c "[ \$(cat '$work/held-share.status') = 0 ] && ! grep -q old '$work/held-share/_DAT/NOTE.ENV' && [ -z \"\$(ls -A '$work/held-share/_DAT' | grep -v '^NOTE.ENV\$')\" ]"
held_open deny
check "a file held open, not shared: status 5" bash -c "[ \$(cat '$work/held-deny.status') = 5 ]"
check "a file held open, not shared: the line says another program has it" \
  grep -qF "could not write $(shown "$work/held-deny/_DAT/NOTE.ENV"): the file is open in another program; the new text is in $(shown "$work/held-deny/_DAT")\\.envtune-" "$work/held-deny.err"
check "a file held open, not shared: the old text stays, the new one beside it" \
  bash -c "[ \"\$(cat '$work/held-deny/_DAT/NOTE.ENV')\" = \$'old\r' ] && cmp -s '$work/held-share/_DAT/NOTE.ENV' '$work/held-deny/_DAT'/.envtune-*"

# Two runs saving into one folder take turns: while another run holds the folder's lock, a
# save waits, and goes ahead once it is let go.
d=$work/turns
mkdir -p "$d/_DAT"
rm -f "$work/ready" "$work/release"
"$wine" "$helpers/hold_open.exe" lock "Z:$d/_DAT" "Z:$work/ready" "Z:$work/release" &
holder=$!
for _ in $(seq 200); do [ -e "$work/ready" ] && break; sleep 0.05; done
ENVTUNE_FRONTEND=headless ENVTUNE_DRIVES="C=Z:$d" ENVTUNE_KEYS="F10 F3" "$wine" "$exe" >"$work/out" 2>"$work/err" &
saver=$!
sleep 2
[ -e "$d/_DAT/note.env" ] && waited=no || waited=yes
touch "$work/release"
wait "$holder" || true
saved=0; wait "$saver" || saved=$?
check "another run's folder lock: the save waits for it, then goes ahead" \
  bash -c "[ $waited = yes ] && [ $saved = 0 ] && [ -s '$d/_DAT/note.env' ] && [ -z \"\$(ls -A '$d/_DAT' | grep -v '^note.env\$')\" ]"

# Ctrl+C while a temporary is live removes it and ends the program; held, it waits for the hold
# to end. A console comes from a terminal, as a user's Ctrl+C does.
console_event() {   # ctrl-c|held
  rm -f "$work/temporary"
  script -qc "'$wine' '$helpers/console_event.exe' $1 'Z:$work/temporary'; echo status=\$?" /dev/null |
    tr -d '\r' | grep -o 'status=[0-9]*' | cut -d= -f2
}
status=$(console_event ctrl-c)
check "Ctrl+C during a save removes the temporary and ends the program" \
  bash -c "[ ! -e '$work/temporary' ] && [ '$status' != 9 ] && [ '$status' != 1 ] && [ '$status' != 3 ]"
status=$(console_event held)
check "Ctrl+C while held: the temporary stays until the hold ends, then goes" \
  bash -c "[ ! -e '$work/temporary' ] && [ '$status' != 4 ] && [ '$status' != 9 ] && [ '$status' != 1 ] && [ '$status' != 3 ]"

# Without a drive named, C: is %LOCALAPPDATA%\Envtune\C, made with _DAT the first time.
local_app_data=$("$wine" cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')
default_c=$("$wine" winepath -u "$local_app_data\\Envtune\\C" 2>/dev/null | tr -d '\r')
rm -rf "$default_c"
set +e
ENVTUNE_FRONTEND=headless ENVTUNE_KEYS="F10 F3" "$wine" "$exe" >"$work/out" 2>"$work/err"; echo $? >"$work/status"
set -e
check "the default drive C: is %LOCALAPPDATA%\\Envtune\\C with its _DAT folder" \
  bash -c "[ \$(cat '$work/status') = 0 ] && [ -f '$default_c/_DAT/note.env' ] && [ -f '$default_c/envtune.cfg' ]"
check "the default drive's notes name it as Windows spells it" \
  grep -qxF "envtune: wrote $local_app_data\\Envtune\\C\\_DAT\\note.env" <(tr -d '\r' <"$work/err")

# The terminal view is not built: one line that points to the window, status 2.
set +e
"$wine" "$exe" --frontend tty >"$work/out" 2>"$work/err"; echo $? >"$work/status"
set -e
check "--frontend tty: one line pointing to the window, status 2" \
  bash -c "[ \$(cat '$work/status') = 2 ] && [ \$(wc -l <'$work/err') = 1 ] && grep -q 'not available on Windows; use the window: --frontend sdl' '$work/err'"

# A drive folder named on the command line in letters outside ASCII (the command line in UTF-8).
mkdir -p "$work/Zürich-Жук/_DAT"
set +e
"$wine" "$exe" --frontend headless --drive "C=Z:$work/Zürich-Жук" --keys "F10 F3" >"$work/out" 2>"$work/err"
echo $? >"$work/status"
set -e
check "--drive C=...\\Zürich-Жук on the command line: the save lands there" \
  bash -c "[ \$(cat '$work/status') = 0 ] && [ -s '$work/Zürich-Жук/_DAT/note.env' ] && grep -qF 'wrote $(shown "$work/Zürich-Жук/_DAT/note.env")' '$work/err'"

# The desktop profile runs CGAGRAPH as a child program (CreateProcessW, no shell): status 0 loads
# the graphics driver, another ends the program as DOS would.
mkdir -p "$work/desktop/_DAT"
set +e
ENVTUNE_FRONTEND=headless ENVTUNE_MACHINE=desktop CGAGRAPH="Z:$helpers/exit_zero.exe" ENVTUNE_DRIVES="C=Z:$work/desktop" \
  ENVTUNE_KEYS="F10 F3" "$wine" "$exe" >"$work/out" 2>"$work/err"; echo $? >"$work/status"
set -e
check "desktop profile: a CGAGRAPH that succeeds loads the driver, the save works" \
  bash -c "[ \$(cat '$work/status') = 0 ] && [ -s '$work/desktop/_DAT/note.env' ]"
set +e
ENVTUNE_FRONTEND=headless ENVTUNE_MACHINE=desktop CGAGRAPH="Z:$helpers/hold_open.exe" ENVTUNE_DRIVES="C=Z:$work/desktop" \
  ENVTUNE_KEYS="F10 F3" "$wine" "$exe" >"$work/out" 2>"$work/err"; echo $? >"$work/status"
set -e
check "desktop profile: a CGAGRAPH that fails ends the program with status 1" \
  bash -c "[ \$(cat '$work/status') = 1 ] && tr -d '\r' <'$work/out' | cat - '$work/err' | grep -q 'CGAGRAPH not loaded'"

# Keys piped in: standard input is no console, so it is the key script.
mkdir -p "$work/piped/_DAT"
set +e
echo "F10 F3" | env -u DISPLAY ENVTUNE_DRIVES="C=Z:$work/piped" "$wine" "$exe" >"$work/out" 2>"$work/err"; echo $? >"$work/status"
set -e
check "keys piped into the program are its key script" \
  bash -c "[ \$(cat '$work/status') = 0 ] && [ -s '$work/piped/_DAT/note.env' ]"

set +e
"$wine" "$exe" --version >"$work/out" 2>"$work/err"; echo $? >"$work/status"
set -e
check "--version answers on standard output" bash -c "[ \$(cat '$work/status') = 0 ] && grep -qi 'envtune' '$work/out'"

# A drive given with a backslash at its end: the lines name its files with one separator.
mkdir -p "$work/trailing/_DAT"
set +e
"$wine" "$exe" --frontend headless --drive "C=$(shown "$work/trailing")\\" --keys "F10 F3" >"$work/out" 2>"$work/err"
echo $? >"$work/status"
set -e
check "--drive C=...\\ (a trailing backslash): the lines say ...\\_DAT\\note.env" \
  bash -c "[ \$(cat '$work/status') = 0 ] && grep -qxF 'envtune: wrote $(shown "$work/trailing/_DAT/note.env")' <(tr -d '\r' <'$work/err')"

# NOTE.ENV hidden and system (as a palmtop's own file can be): a save keeps both.
attributes() { "$wine" attrib "$(shown "$1")" 2>/dev/null | tr -d '\r' | cut -c1-11; }
export -f attributes shown
export wine
mkdir -p "$work/attributes/_DAT"; printf 'old\r\n' >"$work/attributes/_DAT/NOTE.ENV"
"$wine" attrib +h "$(shown "$work/attributes/_DAT/NOTE.ENV")" >/dev/null
"$wine" attrib +s "$(shown "$work/attributes/_DAT/NOTE.ENV")" >/dev/null
before=$(attributes "$work/attributes/_DAT/NOTE.ENV")
envtune "$work/attributes" "F10 F3"
check "a save keeps NOTE.ENV's Hidden and System attributes" \
  bash -c "[ \$(cat '$work/status') = 0 ] && ! grep -q old '$work/attributes/_DAT/NOTE.ENV' &&
           [[ '$before' == *S*H* ]] && [ \"\$(attributes '$work/attributes/_DAT/NOTE.ENV')\" = '$before' ]"

# A drive folder past 260 characters, which Windows's plain paths do not reach (wine has no
# such limit: this shows that the long form works, not that the short one would fail).
long=$work/long/$(printf 'a%.0s' $(seq 100))/$(printf 'b%.0s' $(seq 100))/$(printf 'c%.0s' $(seq 100))
mkdir -p "$long/_DAT"
envtune "$long" "F10 F3"
check "a drive folder of $(( ${#long} + 3 )) characters: the save lands there" \
  bash -c "[ \$(cat '$work/status') = 0 ] && [ -s '$long/_DAT/note.env' ] && [ -s '$long/envtune.cfg' ]"

# A console shows the lines in its own code page: the program writes them as wide text, so a
# UTF-8 path comes out readable (wine's console on a pseudo-terminal, in UTF-8).
mkdir -p "$work/Zürich-Жук-日本語-☃/_DAT"
LANG=C.UTF-8 script -qc "'$wine' '$exe' --frontend headless --keys 'F10 F3' --drive 'C=Z:$work/Zürich-Жук-日本語-☃'" /dev/null |
  perl -pe 's/\e\[[0-9;?]*[A-Za-z]//g' | tr -d '\r\n' >"$work/console"   # joined where the console wrapped
check "a UTF-8 path written to a console is readable" \
  grep -qF "wrote $(shown "$work/Zürich-Жук-日本語-☃")" "$work/console"
check "... and redirected, the lines stay UTF-8" \
  bash -c "'$wine' '$exe' --frontend headless --keys 'F10 F3' --drive 'C=Z:$work/Zürich-Жук-日本語-☃' 2>&1 |
           grep -qF 'wrote $(shown "$work/Zürich-Жук-日本語-☃")'"

# SDL2.dll is loaded for the window only: the program alone answers --version and runs the key
# script; the window asked for says what is missing.
mkdir -p "$work/alone" "$work/alone-c/_DAT"
cp "$exe" "$work/alone/"
set +e
"$wine" "$work/alone/envtune.exe" --version >"$work/out" 2>&1; version_status=$?
"$wine" "$work/alone/envtune.exe" --frontend headless --drive "C=Z:$work/alone-c" --keys "F10 F3" >/dev/null 2>&1; keys_status=$?
"$wine" "$work/alone/envtune.exe" --frontend sdl --drive "C=Z:$work/alone-c" >/dev/null 2>"$work/err"; window_status=$?
set -e
check "without SDL2.dll: --version" bash -c "[ $version_status = 0 ] && grep -q '^envtune ' '$work/out'"
check "without SDL2.dll: the key script saves" bash -c "[ $keys_status = 0 ] && [ -s '$work/alone-c/_DAT/note.env' ]"
check "without SDL2.dll: --frontend sdl names what is missing, status 2" \
  bash -c "[ $window_status = 2 ] && grep -q \"front end 'sdl' cannot be loaded: .*SDL2.dll\" '$work/err'"

# --help describes the Windows program.
"$wine" "$exe" --help | tr -d '\r' >"$work/help"
check "--help: the window program, README.txt, no terminal view" \
  bash -c "grep -q envtunew.exe '$work/help' && grep -q README.txt '$work/help' &&
           ! grep -q -e tty -e 'terminal view' -e 'envtune(1)' '$work/help'"

[ "$failures" -eq 0 ] || { echo "wine_semantics: $failures failed" >&2; exit 1; }
echo "wine_semantics: all passed"
