#!/usr/bin/env bash
# The window of envtune.exe under wine, in a wine virtual desktop on an Xvfb of its own: keys
# from xdotool, the picture (its F12 screenshot and the X server's own) against the Linux
# build's headless screenshots pixel for pixel, text pasted from the desktop's clipboard through
# code page 437, and the save it makes.
# Usage: wine_window.sh ENVTUNE_EXE LINUX_ENVTUNE WORK_FOLDER   (WINEPREFIX set by the caller)
set -euo pipefail
exe=$1 linux=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
wine=${WINE:-/usr/lib/wine/wine64}
failures=0
check() {
  local name=$1; shift
  if "$@"; then printf '%-60s ok\n' "$name"; else printf '%-60s FAILED\n' "$name"; failures=$((failures + 1)); fi
}
rm -rf "$work"; mkdir -p "$work/win/C/_DAT" "$work/win/shots" "$work/linux/C/_DAT"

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
shots() { ls "$work/win/shots"/envtune-*.png 2>/dev/null | wc -l; }
# F12 until the first screenshot comes: the window is up and takes keys.
for _ in $(seq 60); do
  xdotool key F12 2>/dev/null || true
  sleep 0.5
  [ "$(shots)" -ge 1 ] && break
done
sleep 1.1   # a second apart: the screenshots' names carry the time in seconds
first=$(ls "$work/win/shots"/envtune-*.png | head -1)

xdotool key --delay 80 6 6 F12
for _ in $(seq 40); do [ "$(shots)" -ge 2 ] && break; sleep 0.1; done
typed=$(ls "$work/win/shots"/envtune-*.png | sed -n 2p)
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
[ -z "$titled" ] || { sleep 1; xdotool windowfocus "$titled" 2>/dev/null; xdotool key --window "$titled" alt+F4; } || true
closed=1
for _ in $(seq 100); do kill -0 "$program" 2>/dev/null || { closed=0; break; }; sleep 0.1; done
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
[ "$failures" -eq 0 ] || { echo "wine_window: $failures failed" >&2; exit 1; }
echo "wine_window: all passed"
