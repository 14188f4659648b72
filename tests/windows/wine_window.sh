#!/usr/bin/env bash
# The window of envtune.exe under wine, in a wine virtual desktop on an Xvfb of its own: keys
# from xdotool, the picture (its F12 screenshot, in the user's Pictures folder, and the X
# server's own) against the Linux build's headless screenshots pixel for pixel, text pasted from
# the desktop's clipboard through code page 437, and the save it makes. Then envtunew.exe as the
# Start menu starts it: no console window, and its start-up error, a failed save and a save
# shown in a message box (found with xdotool, read and answered through the window system).
# Usage: wine_window.sh BUILD_FOLDER LINUX_ENVTUNE WORK_FOLDER   (WINEPREFIX set by the caller)
set -euo pipefail
build=$1 linux=$2 work=$3
exe=$build/envtune.exe helpers=$build/tests/windows
here=$(cd "$(dirname "$0")" && pwd)
wine=${WINE:-/usr/lib/wine/wine64}
failures=0
check() {
  local name=$1; shift
  if "$@"; then printf '%-60s ok\n' "$name"; else printf '%-60s FAILED\n' "$name"; failures=$((failures + 1)); fi
}
rm -rf "$work"; mkdir -p "$work/win/C/_DAT" "$work/win/shots" "$work/linux/C/_DAT"
# The user's Pictures folder: wine makes it a link to the Linux home folder; this prefix's own
# is a folder of its own, emptied of screenshots.
pictures=$("$wine" winepath -u "$("$wine" cmd /c echo %USERPROFILE% 2>/dev/null | tr -d '\r')\\Pictures" 2>/dev/null | tr -d '\r')
[ ! -L "$pictures" ] || rm "$pictures"
mkdir -p "$pictures"
rm -f "$pictures"/envtune-*.png

exec {fd}>"$work/display"
Xvfb -displayfd "$fd" -screen 0 1280x480x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
exec {fd}>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=:$(cat "$work/display")
program=
finish() {
  [ -z "$program" ] || kill "$program" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap finish EXIT

# The window at scale 1 in black on white, so that its pixels are the screen's own.
(cd "$work/win/shots" && ENVTUNE_SCALE=1 ENVTUNE_PALETTE=plain ENVTUNE_DRIVES="C=Z:$work/win/C" \
   exec "$wine" explorer /desktop=envtune,1000x400 "$exe" >"$work/win/out" 2>"$work/win/err") &
program=$!
desktop=
for _ in $(seq 200); do
  desktop=$(xdotool search --name 'Wine desktop' 2>/dev/null | head -1) && [ -n "$desktop" ] && break
  sleep 0.1
done
# Started with its standard error in a file, as from a menu: the screenshots go to Pictures.
shots() { ls "$pictures"/envtune-*.png 2>/dev/null | wc -l; }
# F12 until the first screenshot comes: the window is up and takes keys.
for _ in $(seq 60); do
  xdotool key F12 2>/dev/null || true
  sleep 0.5
  [ "$(shots)" -ge 1 ] && break
done
sleep 1.1   # a second apart: the screenshots' names carry the time in seconds
first=$(ls "$pictures"/envtune-*.png | head -1)

xdotool key --delay 80 6 6 F12
for _ in $(seq 40); do [ "$(shots)" -ge 2 ] && break; sleep 0.1; done
typed=$(ls "$pictures"/envtune-*.png | sed -n 2p)
import -window root "$work/root.png"

# Last File from the desktop's clipboard: letters outside ASCII arrive in code page 437.
printf 'C:\\ZÜRICH\\ÄÖ.NDB' | xclip -selection clipboard -i
xdotool key --delay 80 alt+l ctrl+v
sleep 0.5
xdotool key --delay 80 F10 F3
for _ in $(seq 100); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
wait "$program" 2>/dev/null || true
program=
# The virtual desktop goes with its last window; wine is done before its display goes.
timeout 20 "$(dirname "$wine")/wineserver" -w || true

# Without the virtual desktop each Windows window is an X window of its own: the title, and
# closing it (Alt+F4) ends the program at once with status 0, nothing saved.
mkdir -p "$work/own/C/_DAT"
(cd "$work/own" && ENVTUNE_DRIVES="C=Z:$work/own/C" exec "$wine" "$exe" >"$work/own/out" 2>"$work/own/err") &
program=$!
titled=
for _ in $(seq 200); do
  titled=$(xdotool search --name '^Envtune$' 2>/dev/null | head -1) && [ -n "$titled" ] && break
  sleep 0.1
done
[ -z "$titled" ] || { sleep 1; xdotool windowfocus "$titled" 2>/dev/null; xdotool key alt+F4; } || true
closed=1
for _ in $(seq 100); do kill -0 "$program" 2>/dev/null || { closed=0; break; }; sleep 0.1; done
[ "$closed" = 0 ] || kill "$program" 2>/dev/null || true
own_status=0; wait "$program" 2>/dev/null || own_status=$?
program=
check "the window is titled Envtune" test -n "$titled"
check "closing the window ends the program, status 0, nothing saved" \
  bash -c "[ $closed = 0 ] && [ $own_status = 0 ] && [ -z \"\$(ls -A '$work/own/C/_DAT')\" ]"
timeout 20 "$(dirname "$wine")/wineserver" -w || true

(cd "$work/linux" && ENVTUNE_FRONTEND=headless ENVTUNE_DRIVES="C=$work/linux/C" \
   ENVTUNE_KEYS="shot=start.png \"66\" shot=typed.png F10 F3" "$linux" >/dev/null 2>&1) || true
same_picture() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }
check "the window's first picture is the Linux start screen" same_picture "$first" "$work/linux/start.png"
check "keys from xdotool: the picture after typing 66 is the same" same_picture "$typed" "$work/linux/typed.png"
convert "$work/root.png" -colorspace gray -depth 8 gray:"$work/root.gray"
convert "$work/linux/typed.png" -colorspace gray -depth 8 gray:"$work/typed.gray"
rw=$(identify -format '%w' "$work/root.png") rh=$(identify -format '%h' "$work/root.png")
check "the X server shows the same 640 x 200 pixels" \
  bash -c "python3 '$here/find_picture.py' '$work/root.gray' $rw $rh '$work/typed.gray' 640 200 >/dev/null"
check "the save from the window: NOTE.ENV with page length 66" \
  bash -c "[ -f '$work/win/C/_DAT/note.env' ] && [ \"\$(od -An -tu1 -j80 -N1 '$work/win/C/_DAT/note.env' | tr -d ' ')\" = 66 ]"
check "pasted text arrives in code page 437 (Ü 9Ah, Ä 8Eh, Ö 99h)" \
  bash -c "grep -q \$'LastFile=C:\\\\\\\\Z\\x9aRICH\\\\\\\\\\x8e\\x99.NDB' '$work/win/C/envtune.cfg'"
# envtunew.exe as the Start menu's shortcut starts it (ShellExecute: no console, no standard
# handles), with an X window list to see what it shows.
consoles() { xdotool search --class '^conhost\.exe$' 2>/dev/null | wc -l; }
menu_start() {   # program, then its arguments; its status lands in $work/menu/status
  mkdir -p "$work/menu"
  ( set +e; "$wine" start /wait /unix "$@" >"$work/menu/out" 2>"$work/menu/err"; echo $? >"$work/menu/status" ) &
  program=$!
}
program_windows() {   # the X windows of envtune.exe or envtunew.exe named like the pattern
  local w
  for w in $(xdotool search --class '^envtunew?\.exe$' 2>/dev/null); do
    xdotool getwindowname "$w" 2>/dev/null | grep -q "$1" && echo "$w"
  done
}
palmtop_window() {   # waits for the palmtop's window and gives it the keyboard; prints its id
  local w=
  for _ in $(seq 150); do
    w=$(program_windows '^Envtune' | head -1) && [ -n "$w" ] && break
    sleep 0.1
  done
  [ -z "$w" ] || { sleep 1; xdotool windowfocus "$w" 2>/dev/null || true; echo "$w"; }
}
keys() { xdotool key --delay 150 "$@"; }
answer_box() {   # button [palmtop window]: the box's text to $work/menu/box, whether X showed
                 # a window of the program's other than the palmtop's to $work/menu/seen
  "$wine" "$helpers/answer_box.exe" "$1" 30 >"$work/menu/box.raw" &
  local answering=$! seen=no
  for _ in $(seq 300); do
    [ "$(consoles)" = 0 ] || echo console >>"$work/menu/consoles"
    [ -z "$(program_windows '^Envtune$' | grep -vx "${2:-none}")" ] || { seen=yes; break; }
    kill -0 "$answering" 2>/dev/null || break
    sleep 0.1
  done
  wait "$answering" || true
  tr -d '\r' <"$work/menu/box.raw" >"$work/menu/box"
  echo "$seen" >"$work/menu/seen"
}
# Not "finish": that name is the exit trap's, which takes the Xvfb down.
program_ended() { wait "$program" 2>/dev/null || true; program=; status=$(cat "$work/menu/status"); }

# The negative: the console program started the same way brings its console window.
mkdir -p "$work/console/C/_DAT"
menu_start "$exe" --drive "C=Z:$work/console/C"
w=$(palmtop_window)
console_seen=$(consoles)
[ -z "$w" ] || keys Escape
program_ended
check "the console program started from a shortcut shows a console (the check sees one)" test "$console_seen" -gt 0
for _ in $(seq 50); do [ "$(consoles)" = 0 ] && break; sleep 0.1; done
rm -f "$work/menu/consoles"

menu_start "$build/envtunew.exe" --drive "C=Z:$work/menu/missing"
answer_box ok
program_ended
check "the window program, a drive folder missing: the line in a message box" \
  grep -qxF "drive C: folder Z:${work//\//\\}\\menu\\missing does not exist" "$work/menu/box"
check "... shown on the X display, no console window, status 2" \
  bash -c "[ \$(cat '$work/menu/seen') = yes ] && [ ! -e '$work/menu/consoles' ] && [ $status = 2 ]"
check "... and nothing written to standard streams it does not have" \
  bash -c "[ ! -s '$work/menu/out' ] && [ ! -s '$work/menu/err' ]"

# NOTE.ENV held open by another program without sharing: the palmtop's "Sorry", then the box.
mkdir -p "$work/held/C/_DAT"; printf 'old\r\n' >"$work/held/C/_DAT/NOTE.ENV"
rm -f "$work/ready" "$work/release"
"$wine" "$helpers/hold_open.exe" deny "Z:$work/held/C/_DAT/NOTE.ENV" "Z:$work/ready" "Z:$work/release" &
holder=$!
for _ in $(seq 200); do [ -e "$work/ready" ] && break; sleep 0.05; done
menu_start "$build/envtunew.exe" --drive "C=Z:$work/held/C"
w=$(palmtop_window)
[ -z "$w" ] || { keys F10 F3; sleep 1; keys Return; }
answer_box ok "$w"
program_ended
touch "$work/release"; wait "$holder" || true
check "the window program, a failed save: named in a message box, status 5" \
  bash -c "grep -qF 'could not write Z:${work//\//\\}\\held\\C\\_DAT\\NOTE.ENV: the file is open in another program' '$work/menu/box' &&
           [ \$(cat '$work/menu/seen') = yes ] && [ $status = 5 ]"

# A save: F12 first (the title says where the screenshot went), then the box names the files
# and offers NOTE.ENV's folder in Explorer.
mkdir -p "$work/saved/C/_DAT"
rm -f "$pictures"/envtune-*.png
menu_start "$build/envtunew.exe" --drive "C=Z:$work/saved/C"
w=$(palmtop_window)
title=
if [ -n "$w" ]; then
  keys F12
  for _ in $(seq 30); do title=$(xdotool getwindowname "$w" 2>/dev/null || true); [ "$title" != Envtune ] && break; sleep 0.1; done
  keys F10 F3
fi
answer_box yes "$w"
program_ended
shot=$(ls "$pictures"/envtune-*.png 2>/dev/null | head -1)
check "F12 in the window program: the screenshot in the user's Pictures folder" test -n "$shot"
check "... and the window's title says where" \
  test "$title" = "Envtune: screenshot written to C:\\users\\$(basename "$(dirname "$pictures")")\\Pictures\\$(basename "${shot:-none}")"
check "the window program's save: the files written in a message box" \
  bash -c "grep -qxF 'wrote Z:${work//\//\\}\\saved\\C\\_DAT\\note.env' '$work/menu/box' &&
           grep -qxF 'Show note.env in its folder?' '$work/menu/box' && [ \$(cat '$work/menu/seen') = yes ] && [ $status = 0 ]"
explorer=
for _ in $(seq 100); do explorer=$(xdotool search --name '^_DAT$' 2>/dev/null | head -1) && [ -n "$explorer" ] && break; sleep 0.1; done
check "... Yes shows the folder in Explorer" test -n "$explorer"
# Explorer stays until its window is closed; it is ours, so it goes by its process id.
explorer_pid=$( [ -z "$explorer" ] || xdotool getwindowpid "$explorer" 2>/dev/null || true)
[ -z "$explorer_pid" ] || kill "$explorer_pid" 2>/dev/null || true
timeout 20 "$(dirname "$wine")/wineserver" -w || true
[ "$failures" -eq 0 ] || { echo "wine_window: $failures failed" >&2; exit 1; }
echo "wine_window: all passed"
