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
    empty) ;;
  esac
}

# Every file below the folder: its path as spelled and a digest of its bytes.
tree() { (cd "$1" && find . -mindepth 1 | LC_ALL=C sort | while read -r f; do
            if [ -d "$f" ]; then echo "$f/"; else echo "$f $(sha256sum <"$f" | cut -c1-16)"; fi; done); }

for entry in "${cases[@]}"; do
  IFS='|' read -r name kind keys <<<"$entry"
  run=$work/$(echo "$name" | tr -c 'a-zA-Z0-9\n' '_')
  rm -rf "$run"
  for side in linux windows; do
    seed "$kind" "$run/$side/C"
    mkdir -p "$run/$side/shots"
  done
  set +e
  (cd "$run/linux/shots" && ENVTUNE_FRONTEND=headless ENVTUNE_DRIVES="C=$run/linux/C" ENVTUNE_KEYS="$keys" \
     "$linux" >"$run/linux/out" 2>"$run/linux/err"); echo $? >"$run/linux/status"
  (cd "$run/windows/shots" && ENVTUNE_FRONTEND=headless ENVTUNE_DRIVES="C=Z:$run/windows/C" ENVTUNE_KEYS="$keys" \
     "$wine" "$exe" >"$run/windows/out" 2>"$run/windows/err"); echo $? >"$run/windows/status"
  set -e
  # The notes name host paths: the drive's folder stands for itself on either side.
  sed "s|$run/linux/C|DRIVE|g" "$run/linux/err" >"$run/linux/err.cmp"
  sed "s|Z:$run/windows/C|DRIVE|g; s/\r$//" "$run/windows/err" >"$run/windows/err.cmp"
  verdict=ok
  for what in status out err.cmp; do
    cmp -s "$run/linux/$what" "$run/windows/$what" || { verdict="$what differs"; break; }
  done
  [ "$verdict" != ok ] || [ "$(tree "$run/linux/C")" = "$(tree "$run/windows/C")" ] || verdict="drive differs"
  [ "$verdict" != ok ] || [ "$(tree "$run/linux/shots")" = "$(tree "$run/windows/shots")" ] || verdict="screenshots differ"
  [ "$verdict" != ok ] || [ -n "$(ls "$run/linux/shots" "$run/linux/C")" ] || verdict="nothing to compare"
  printf '%-40s %s (status %s)\n' "$name" "$verdict" "$(cat "$run/linux/status")"
  if [ "$verdict" != ok ]; then
    failures=$((failures + 1))
    diff <(tree "$run/linux/C"; cat "$run/linux/err.cmp") <(tree "$run/windows/C"; cat "$run/windows/err.cmp") | head -20 || true
  fi
done
[ "$failures" -eq 0 ] || { echo "wine_e2e: $failures of ${#cases[@]} runs differ" >&2; exit 1; }
echo "wine_e2e: all ${#cases[@]} runs alike"
