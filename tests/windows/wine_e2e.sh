#!/usr/bin/env bash
# End-to-end runs of envtune.exe under wine against the Linux build: for each key script of the
# table both run headless on drives that start alike, and must end with the same exit status,
# the same files byte for byte (names, spelling and contents), the same screenshots and the
# same notes on standard error (host paths aside).
# Usage: wine_e2e.sh ENVTUNE_EXE LINUX_ENVTUNE WORK_FOLDER   (WINEPREFIX set by the caller)
set -euo pipefail
exe=$1 linux=$2 work=$3
wine=${WINE:-/usr/lib/wine/wine64}
failures=0

# name | what the drive holds first | keys
cases=(
  "defaults saved|dat|shot=start.png F10 shot=question.png F3"
  "answer No|dat|F10 F6"
  "Esc cancels|dat|\"99\" Esc Esc"
  "page length typed|dat|\"66\" Tab \"3\" A-b \"-9\" shot=typed.png F10 F3"
  "init and termination strings|dat|A-i \"\\\\033E\" A-e \"\\\\027E\" F10 F3"
  "last file|dat|A-l \"d:\\\\work.ndb\" F10 F3"
  "settings read back|saved|shot=again.png F10 F3"
  "browse and pick|notes|A-r shot=selector.png Tab Down Enter shot=back.png F10 F3"
  "browse into another folder|notes|A-r \"\\\\WORK\\\\*.NDB\" Enter shot=folder.png Tab Enter F10 F3"
  "no _DAT folder|empty|F10 F3 shot=sorry.png Enter"
  "lower-case note.env kept as spelled|lower|F10 F3"
  "key script exhausted|dat|F10"
  "screenshot to standard output|dat|shot=- A-p \"7\" shot=- Esc Esc"
  "configuration past 1 MiB left as it was|bigcfg|F10 F3"
  "configuration of 5 GiB (sparse) left as it was|hugecfg|F10 F3"
  "drive folder Zürich-Жук|utf8|A-r Tab Enter F10 F3"
)

seed() {   # kind folder
  local kind=$1 d=$2
  mkdir -p "$d"
  case $kind in
    dat) mkdir -p "$d/_DAT" ;;
    saved) mkdir -p "$d/_DAT"
           printf 'PageLength=72\r\nTopMargin=4\r\n' >"$d/envtune.cfg" ;;
    notes) mkdir -p "$d/_DAT/SUB" "$d/WORK"
           printf 'a\r\n' >"$d/_DAT/ALPHA.NDB"; printf 'b\r\n' >"$d/_DAT/beta.ndb"
           printf 'c\r\n' >"$d/_DAT/Zürich-Жук.ndb"; printf 'd\r\n' >"$d/WORK/GAMMA.NDB" ;;
    lower) mkdir -p "$d/_DAT"; printf 'old' >"$d/_DAT/note.env" ;;
    # Read from a file whose size the host reports wrongly (no 64-bit sizes) or that it cannot
    # tell from the next one (no identity), it would be overwritten.
    bigcfg) mkdir -p "$d/_DAT"; head -c 1100000 /dev/zero | tr '\0' 'x' >"$d/envtune.cfg" ;;
    # Past 4 GiB a size in 32 bits would wrap round to a small one.
    hugecfg) mkdir -p "$d/_DAT"; truncate -s 5G "$d/envtune.cfg" ;;
    utf8) mkdir -p "$d/_DAT"; printf 'u\r\n' >"$d/_DAT/ÜBER.NDB"; printf 'v\r\n' >"$d/_DAT/PLAIN.NDB" ;;
    empty) ;;
  esac
}

# Every file below the folder: its path as spelled and a digest of its bytes (of a file past
# 64 MiB, its size and its first and last MiB: the sparse one is not read through).
digest() {
  local size
  size=$(stat -c %s "$1")
  if [ "$size" -gt 67108864 ]; then
    echo "$size $( (head -c 1048576 "$1"; tail -c 1048576 "$1") | sha256sum | cut -c1-16)"
  else
    sha256sum <"$1" | cut -c1-16
  fi
}
tree() { (cd "$1" && find . -mindepth 1 | LC_ALL=C sort | while read -r f; do
            if [ -d "$f" ]; then echo "$f/"; else echo "$f $(digest "$f")"; fi; done); }

for entry in "${cases[@]}"; do
  IFS='|' read -r name kind keys <<<"$entry"
  run=$work/$(echo "$name" | tr -c 'a-zA-Z0-9\n' '_')
  rm -rf "$run"
  drive=C
  [ "$kind" != utf8 ] || drive=Zürich-Жук
  for side in linux windows; do
    seed "$kind" "$run/$side/$drive"
    mkdir -p "$run/$side/shots"
  done
  set +e
  (cd "$run/linux/shots" && ENVTUNE_FRONTEND=headless ENVTUNE_DRIVES="C=$run/linux/$drive" ENVTUNE_KEYS="$keys" \
     "$linux" >"$run/linux/out" 2>"$run/linux/err"); echo $? >"$run/linux/status"
  (cd "$run/windows/shots" && ENVTUNE_FRONTEND=headless ENVTUNE_DRIVES="C=Z:$run/windows/$drive" ENVTUNE_KEYS="$keys" \
     "$wine" "$exe" >"$run/windows/out" 2>"$run/windows/err"); echo $? >"$run/windows/status"
  set -e
  # The notes name host paths: the drive's folder stands for itself on either side, and the
  # separators are each system's own (the Windows lines' backslashes are checked in
  # wine_semantics.sh).
  tr '\\' / <"$run/linux/err" | sed "s|$run/linux/$drive|DRIVE|g" >"$run/linux/err.cmp"
  tr '\\' / <"$run/windows/err" | sed "s|Z:$run/windows/$drive|DRIVE|g; s/\r$//" >"$run/windows/err.cmp"
  verdict=ok
  for what in status out err.cmp; do
    cmp -s "$run/linux/$what" "$run/windows/$what" || { verdict="$what differs"; break; }
  done
  [ "$verdict" != ok ] || [ "$(tree "$run/linux/$drive")" = "$(tree "$run/windows/$drive")" ] || verdict="drive differs"
  [ "$verdict" != ok ] || [ "$(tree "$run/linux/shots")" = "$(tree "$run/windows/shots")" ] || verdict="screenshots differ"
  [ "$verdict" != ok ] || [ -n "$(ls "$run/linux/shots" "$run/linux/$drive")" ] || verdict="nothing to compare"
  printf '%-40s %s (status %s)\n' "$name" "$verdict" "$(cat "$run/linux/status")"
  if [ "$verdict" != ok ]; then
    failures=$((failures + 1))
    diff <(tree "$run/linux/$drive"; cat "$run/linux/err.cmp") <(tree "$run/windows/$drive"; cat "$run/windows/err.cmp") | head -20 || true
  fi
done
[ "$failures" -eq 0 ] || { echo "wine_e2e: $failures of ${#cases[@]} runs differ" >&2; exit 1; }
echo "wine_e2e: all ${#cases[@]} runs alike"
