#!/usr/bin/env bash
# The fault suite inside its private mount namespace (tools/faults.sh starts it).
set -uo pipefail
envtune=$(realpath "$1/envtune")
kills=$2
work=$(mktemp -d /var/tmp/envtune-faults.XXXXXX)
failures=0
trap 'umount -R -l "$work"/m 2>/dev/null; chattr -R -i "$work" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/m"

OLD_NOTE=$(printf 'the previous NOTE.ENV%.0s' {1..8})   # 168 bytes, as large as the new one
OLD_CFG=$'; kept\r\n[Settings]\r\nPageLength=50\r\n'
fail() { echo "FAIL  $*"; failures=$((failures + 1)); }
traces=$(strace -f -qq -o /dev/null true 2>/dev/null && echo yes)   # no tracing in some containers
ok() { echo "ok    $*"; }

run() {   # run C_FOLDER [KEYS]: the program on drive C, started in the drive's root
  (cd "$1" && ENVTUNE_FRONTEND=headless ENVTUNE_DRIVES="C=$1" ENVTUNE_KEYS="${2:-F10 F3 Enter}" \
     "$envtune" -q >/dev/null 2>"$work/err")
}
seed() {  # seed C_FOLDER: the old files
  mkdir -p "$1/_DAT"
  printf '%s' "$OLD_NOTE" >"$1/_DAT/NOTE.ENV"
  printf '%s' "$OLD_CFG" >"$1/envtune.cfg"
}

# The complete new bytes, from a run where nothing is in the way.
mkdir -p "$work/ref"; seed "$work/ref"; run "$work/ref" || true
NEW_NOTE=$(base64 -w0 "$work/ref/_DAT/NOTE.ENV"); NEW_CFG=$(base64 -w0 "$work/ref/envtune.cfg")
OLD_NOTE64=$(printf '%s' "$OLD_NOTE" | base64 -w0); OLD_CFG64=$(printf '%s' "$OLD_CFG" | base64 -w0)

whole() {  # whole WHAT FILE: old or complete new bytes; echo which
  local got; got=$(base64 -w0 "$2" 2>/dev/null)
  case $1 in note) [ "$got" = "$NEW_NOTE" ] && echo new && return; [ "$got" = "$OLD_NOTE64" ] && echo old && return;;
             cfg) [ "$got" = "$NEW_CFG" ] && echo new && return; [ "$got" = "$OLD_CFG64" ] && echo old && return;;
  esac
  echo cut
}
temporaries() { find "$1" -name '.envtune-*' 2>/dev/null | wc -l; }

# A tmpfs filled to its last block or its last inode; the old files were there before.
full_tmpfs() {  # full_tmpfs DIR space|inodes
  mkdir -p "$1"; mount -t tmpfs -o size=256k,nr_inodes=64 tmpfs "$1"
  seed "$1"
  if [ "$2" = space ]; then dd if=/dev/zero of="$1/filler" bs=4k 2>/dev/null || true
  else i=0; while touch "$1/f$i" 2>/dev/null; do i=$((i + 1)); done; fi
}
full_ext4() {  # full_ext4 DIR: ext4 with 1 KiB blocks, filled
  truncate -s 4M "$work/ext4.img" && mkfs.ext4 -q -b 1024 -F "$work/ext4.img" &&
    mkdir -p "$1" && mount -o loop "$work/ext4.img" "$1" || return 1
  seed "$1"; dd if=/dev/zero of="$1/filler" bs=1k 2>/dev/null || true
}
immutable_dat() {  # immutable_dat DIR: _DAT and the drive folder take no new file
  mkdir -p "$1"; seed "$1"; chattr +i "$1/_DAT" "$1" 2>/dev/null
}
mounted_note() {  # mounted_note DIR: NOTE.ENV is a file of a full tmpfs mounted on its own
  mkdir -p "$1" "$work/m/src"; seed "$1"
  mount -t tmpfs -o size=64k tmpfs "$work/m/src" 2>/dev/null || true
  printf '%s' "$OLD_NOTE" >"$work/m/src/NOTE.ENV"
  dd if=/dev/zero of="$work/m/src/filler" bs=4k 2>/dev/null || true
  mount --bind "$work/m/src/NOTE.ENV" "$1/_DAT/NOTE.ENV"
}
undo() { chattr -i "$1/_DAT" "$1" 2>/dev/null; umount -l "$1/_DAT/NOTE.ENV" 2>/dev/null;
         umount -l "$work/m/src" 2>/dev/null; umount -l "$1" 2>/dev/null; rm -rf "$1"; }

# Each path: a save that fits the old files' space succeeds, both files new.
paths=(space inodes ext4 immutable mounted)
for p in "${paths[@]}"; do
  d="$work/m/$p"
  case $p in
    space|inodes) full_tmpfs "$d" "$p" ;;
    ext4) full_ext4 "$d" || { echo "skip  ext4: no loop device here"; undo "$d"; continue; } ;;
    immutable) immutable_dat "$d"; [ -n "$(lsattr -d "$d/_DAT" 2>/dev/null | cut -c5 | tr -d -)" ] ||
                 { echo "skip  immutable: no immutable flag on $(df --output=fstype "$d" | tail -1)"; undo "$d"; continue; } ;;
    mounted) mounted_note "$d" ;;
  esac
  run "$d"; status=$?
  n=$(whole note "$d/_DAT/NOTE.ENV"); c=$(whole cfg "$d/envtune.cfg")
  if [ $status -eq 0 ] && [ "$n" = new ] && [ "$c" = new ] && [ "$(temporaries "$d")" -eq 0 ]; then
    ok "$p: a save that fits the old files' space succeeds"
  else fail "$p: status $status, NOTE.ENV $n, envtune.cfg $c, $(temporaries "$d") temporaries: $(cat "$work/err")"; fi
  undo "$d"
done

# A save that does not fit: the old files stay whole, the failure is named, status 5.
d="$work/m/nofit"; mkdir -p "$d"; mount -t tmpfs -o size=64k tmpfs "$d"; seed "$d"
: >"$d/_DAT/NOTE.ENV"; dd if=/dev/zero of="$d/filler" bs=4k 2>/dev/null || true
run "$d"; status=$?
if [ $status -eq 5 ] && [ ! -s "$d/_DAT/NOTE.ENV" ] && grep -q "could not write $d/_DAT/NOTE.ENV: No space left on device" "$work/err"
then ok "a full disk that the new text does not fit: old file kept, status 5, reason named"
else fail "no room: status $status, $(wc -c <"$d/_DAT/NOTE.ENV") bytes: $(cat "$work/err")"; fi
undo "$d"

# A piped key script larger than the room in the temporary files' folder, which fills in the
# middle of a block read: what the temporary file took comes back into memory and the rest
# follows, every byte once (a byte lost or read twice among the empty quotes is a bad token).
d="$work/m/piped"; mkdir -p "$d"; seed "$d"
cp "$envtune" "$work/envtune-piped"   # the build may itself lie under /tmp, which the small one hides
mount -t tmpfs -o size=100k tmpfs /tmp
awk 'BEGIN { for (i = 0; i < 250000; i++) printf "\"\" "; }' >"$work/piped.keys"
printf 'F10 F3 Enter\r\n' >>"$work/piped.keys"
(cd "$d" && ENVTUNE_FRONTEND=headless ENVTUNE_DRIVES="C=$d" env -u ENVTUNE_KEYS "$work/envtune-piped" -q <"$work/piped.keys" >/dev/null 2>"$work/err")
status=$?
n=$(whole note "$d/_DAT/NOTE.ENV"); c=$(whole cfg "$d/envtune.cfg")
if [ $status -eq 0 ] && [ "$n" = new ] && [ "$c" = new ]; then ok "a piped script past the room for its temporary file is used whole"
else fail "piped past a full folder: status $status, NOTE.ENV $n, envtune.cfg $c: $(cat "$work/err")"; fi
umount -l /tmp; undo "$d"

# A complete new NOTE.ENV that can neither be renamed over the file (mounted on its own) nor be
# written into it (its full file system has no block for it) stays where the line names it, also
# when the run then saves envtune.cfg into the same folder (started in C:\_DAT).
d="$work/m/kept"; mkdir -p "$d" "$work/m/src"; seed "$d"; : >"$d/_DAT/NOTE.ENV"; cp "$d/envtune.cfg" "$d/_DAT/"
mount -t tmpfs -o size=64k tmpfs "$work/m/src"; : >"$work/m/src/NOTE.ENV"
dd if=/dev/zero of="$work/m/src/filler" bs=4k 2>/dev/null || true
mount --bind "$work/m/src/NOTE.ENV" "$d/_DAT/NOTE.ENV"
(cd "$d/_DAT" && ENVTUNE_FRONTEND=headless ENVTUNE_DRIVES="C=$d" ENVTUNE_KEYS="F10 F3 Enter" "$envtune" -q \
   >/dev/null 2>"$work/err"); status=$?
kept=$(sed -n 's/.*; the new text is in //p' "$work/err")
if [ $status -eq 5 ] && [ -n "$kept" ] && [ "$(base64 -w0 "$kept" 2>/dev/null)" = "$NEW_NOTE" ] && [ ! -s "$d/_DAT/NOTE.ENV" ]
then ok "a complete temporary that cannot take the file's place stays where it is named"
else fail "kept temporary: status $status, ${kept:-none named}$([ -e "$kept" ] || echo ' (gone)'): $(cat "$work/err")"; fi
undo "$d"

# A name put in place by a rename lasts a power cut only once its folder is synced: after each
# rename into a folder, that folder's fsync.
d="$work/m/durable"; mkdir -p "$d"; seed "$d"; rm "$d/envtune.cfg"
if [ -z "$traces" ]; then echo "skip  folder sync: strace cannot trace here"; else
  (cd "$d" && ENVTUNE_FRONTEND=headless ENVTUNE_DRIVES="C=$d" ENVTUNE_KEYS="F10 F3 Enter" \
     strace -f -qq -y -o "$work/trace" -e trace=rename,renameat,renameat2,fsync,fdatasync "$envtune" -q >/dev/null 2>&1)
  unsynced=$(awk '/rename/ { if (match($0, /, "[^"]*"/)) { t = substr($0, RSTART + 3, RLENGTH - 4);
                               sub(/\/[^\/]*$/, "", t); due[t] = 1 } }
                  /fsync|fdatasync/ { if (match($0, /<[^>]*>/)) delete due[substr($0, RSTART + 1, RLENGTH - 2)] }
                  END { for (f in due) print f }' "$work/trace")
  [ "$(grep -c rename "$work/trace")" -eq 2 ] && [ -z "$unsynced" ] && ok "each folder a save renamed into is synced after it" ||
    fail "folders not synced after a rename: ${unsynced:-?}: $(cat "$work/trace")"
fi
undo "$d"

# In place (folders that take no new file), a sync that fails and then a put-back of the old
# bytes that fails too, as on a failing disk (both injected): the file is not cut to the old
# length over the new text, and the line says that the old text could not be put back.
d="$work/m/putback"; immutable_dat "$d"
if [ -z "$(lsattr -d "$d/_DAT" 2>/dev/null | cut -c5 | tr -d -)" ]; then echo "skip  put-back: no immutable flag"
elif [ -z "$traces" ]; then echo "skip  put-back: strace cannot trace here"
else
  keys='BS BS BS "11" F10 F3 Enter'
  mkdir -p "$work/ref11"; seed "$work/ref11"; run "$work/ref11" "$keys"; new11=$(base64 -w0 "$work/ref11/envtune.cfg")
  # The calls in place: NOTE.ENV's write and sync, envtune.cfg's write and sync (2nd, fails), the put-back (3rd write).
  (cd "$d" && ENVTUNE_FRONTEND=headless ENVTUNE_DRIVES="C=$d" ENVTUNE_KEYS="$keys" strace -f -qq -o /dev/null \
     -e trace=fsync,pwrite64 -e inject=fsync:error=EIO:when=2 -e inject=pwrite64:error=EIO:when=3 "$envtune" -q \
     >/dev/null 2>"$work/err"); status=$?
  if [ $status -eq 5 ] && [ "$(base64 -w0 "$d/envtune.cfg")" = "$new11" ] &&
     grep -qx "envtune: could not write $d/envtune.cfg: Input/output error; the old text could not be put back" "$work/err"
  then ok "a put-back that fails too leaves the written text whole and says so"
  else fail "put-back: status $status, envtune.cfg $(wc -c <"$d/envtune.cfg") bytes: $(cat "$work/err")"; fi
fi
undo "$d"

# A file size limit as a shell's ulimit -f sets it, SIGXFSZ at its default: the save fails with
# the reason and status 5 instead of the signal ending the program, the old files whole, no
# temporary left. Standard error goes through a pipe, which the limit does not hold.
d="$work/m/fsize"; mkdir -p "$d"; seed "$d"
(cd "$d" && ulimit -f 0 && ENVTUNE_FRONTEND=headless ENVTUNE_DRIVES="C=$d" ENVTUNE_KEYS="F10 F3 Enter" \
   "$envtune" -q 2>&1 >/dev/null) | cat >"$work/err"; status=${PIPESTATUS[0]}
n=$(whole note "$d/_DAT/NOTE.ENV"); c=$(whole cfg "$d/envtune.cfg")
if [ "$status" -eq 5 ] && [ "$n" = old ] && [ "$c" = old ] && [ "$(temporaries "$d")" -eq 0 ] &&
   grep -qx "envtune: could not write $d/_DAT/NOTE.ENV: File too large" "$work/err"
then ok "ulimit -f: the save fails with its reason, status 5, old files whole"
else fail "ulimit -f: status $status, NOTE.ENV $n, envtune.cfg $c, $(temporaries "$d") temporaries: $(cat "$work/err")"; fi
undo "$d"

# The superuser saving into a user's drive: the user's files keep their owner and mode, and the
# user's own next save goes through.
d="$work/m/user"; mkdir -p "$d"; seed "$d"
group=$(id -gn nobody 2>/dev/null)
if [ -z "$group" ]; then echo "skip  root save: no user nobody"; else
  chmod 755 "$work" "$work/m"; chown -R "nobody:$group" "$d"
  chmod 600 "$d/_DAT/NOTE.ENV"; chmod 640 "$d/envtune.cfg"
  cp "$envtune" "$work/envtune-user"; chmod 755 "$work/envtune-user"
  run "$d"; status=$?
  owners="$(stat -c '%U:%G:%a' "$d/_DAT/NOTE.ENV") $(stat -c '%U:%G:%a' "$d/envtune.cfg")"
  (cd "$d" && setpriv --reuid=nobody --regid="$group" --clear-groups env ENVTUNE_FRONTEND=headless ENVTUNE_DRIVES="C=$d" \
     ENVTUNE_KEYS="F10 F3 Enter" "$work/envtune-user" -q >/dev/null 2>"$work/err2"); again=$?
  if [ $status -eq 0 ] && [ "$owners" = "nobody:$group:600 nobody:$group:640" ] && [ $again -eq 0 ]
  then ok "a root save into a user's drive keeps the files' owner and mode; the user saves again"
  else fail "root save: status $status, files $owners, the user's save $again: $(cat "$work/err" "$work/err2")"; fi
  chmod 700 "$work"
fi
undo "$d"

# A run that holds the folder's save lock: a save waits for it and says so after a second; one
# let go in time is saved, one held past 30 seconds fails with the reason, status 5, files old.
d="$work/m/lock"; mkdir -p "$d"; seed "$d"; mkfifo "$work/release"
( exec 9<"$d/_DAT"; flock -x 9; : >"$work/locked"; read -r _ <"$work/release" ) & holder=$!
for _ in $(seq 100); do [ -e "$work/locked" ] && break; sleep 0.05; done
(cd "$d" && ENVTUNE_FRONTEND=headless ENVTUNE_DRIVES="C=$d" ENVTUNE_KEYS="F10 F3 Enter" "$envtune" -q \
   >/dev/null 2>"$work/err") & saver=$!
said=
for _ in $(seq 200); do grep -qx "envtune: waiting for another run's save into $d/_DAT to end" "$work/err" && said=yes && break; sleep 0.05; done
echo >"$work/release"; wait $holder; wait $saver; status=$?
n=$(whole note "$d/_DAT/NOTE.ENV"); c=$(whole cfg "$d/envtune.cfg")
[ -n "$said" ] && [ $status -eq 0 ] && [ "$n" = new ] && [ "$c" = new ] &&
  ok "a save waiting for another run's lock says so and saves once it is free" ||
  fail "waiting for the lock: said '${said:-nothing}', status $status, NOTE.ENV $n, envtune.cfg $c: $(cat "$work/err")"
rm -f "$work/locked"; seed "$d"
( exec 9<"$d/_DAT"; flock -x 9; : >"$work/locked"; read -r _ <"$work/release" ) & holder=$!
for _ in $(seq 100); do [ -e "$work/locked" ] && break; sleep 0.05; done
run "$d"; status=$?
echo >"$work/release"; wait $holder
n=$(whole note "$d/_DAT/NOTE.ENV"); c=$(whole cfg "$d/envtune.cfg")
[ $status -eq 5 ] && [ "$n" = old ] && [ "$c" = old ] &&
  grep -qx "envtune: could not write $d/_DAT/NOTE.ENV: another run's save did not end within 30 seconds" "$work/err" &&
  ok "a lock held past 30 seconds: the save fails with the reason, status 5, files old" ||
  fail "stalled lock holder: status $status, NOTE.ENV $n, envtune.cfg $c: $(cat "$work/err")"
rm -f "$work/locked" "$work/release"; undo "$d"

# Power cuts on XFS: the save stopped after each of its calls that change or sync the disk (the
# nth of each kind), the file system shut down there without flushing its log (as a power cut
# leaves it), the run let go on against the dead disk, and the file system mounted again: each
# file holds its old or its complete new bytes, and the run either finished before the cut or
# names the I/O error, never another program.
d="$work/m/xfs"; img="$work/xfs.img"
if [ -z "$traces" ]; then echo "skip  XFS power cuts: strace cannot trace here"
elif ! command -v mkfs.xfs >/dev/null || ! { grep -qw xfs /proc/filesystems || modprobe xfs 2>/dev/null; }; then
  echo "skip  XFS power cuts: this kernel has no XFS"
elif ! { truncate -s 512M "$img" && mkfs.xfs -q -f "$img" && mkdir -p "$d" && mount -o loop "$img" "$d"; } 2>/dev/null; then
  echo "skip  XFS power cuts: no loop device to mount an XFS image on"; rm -f "$img"
else
  umount "$d"; points=0; damaged=0; misnamed=0
  for sc in pwrite64 fsync rename fchmod; do
    for k in 1 2 3 4; do
      mount -o loop "$img" "$d"; rm -rf "${d:?}"/* "$d"/.envtune-* 2>/dev/null; seed "$d"; sync -f "$d"
      rm -f "$work/pid"
      (cd "$d" && ENVTUNE_FRONTEND=headless ENVTUNE_DRIVES="C=$d" ENVTUNE_KEYS="F10 F3 Enter" \
         strace -f -qq -o /dev/null -e trace="$sc" -e inject="$sc:signal=SIGSTOP:when=$k" \
         sh -c 'echo $$ >"$1"; shift; exec "$@"' sh "$work/pid" "$envtune" -q >/dev/null 2>"$work/err") & tracer=$!
      stopped=
      for _ in $(seq 100); do
        pid=$(cat "$work/pid" 2>/dev/null)
        if [ -n "$pid" ] && [ -r "/proc/$pid/stat" ]; then
          state=$(sed 's/.*) //' "/proc/$pid/stat" | cut -d' ' -f1); case $state in t|T) stopped=yes; break;; esac
        fi
        kill -0 $tracer 2>/dev/null || break; sleep 0.05
      done
      [ -n "$stopped" ] && { xfs_io -x -c shutdown "$d"; kill -CONT "$pid" 2>/dev/null; }
      wait $tracer; status=$?
      umount "$d" || umount -l "$d"
      [ -n "$stopped" ] || continue   # fewer such calls than k: no point here
      points=$((points + 1))
      mount -o loop "$img" "$d"
      n=$(whole note "$d/_DAT/NOTE.ENV"); c=$(whole cfg "$d/envtune.cfg")
      [ "$n" = cut ] || [ "$c" = cut ] && { damaged=$((damaged + 1)); echo "      after $sc #$k: NOTE.ENV $n, envtune.cfg $c"; }
      if [ $status -ne 0 ] && { [ $status -ne 5 ] || grep -q 'another program replaced' "$work/err" ||
                                 ! grep -q 'Input/output error' "$work/err"; }; then
        misnamed=$((misnamed + 1)); echo "      after $sc #$k: status $status: $(cat "$work/err")"
      fi
      umount "$d"
    done
  done
  [ $points -gt 0 ] && [ $damaged -eq 0 ] && [ $misnamed -eq 0 ] &&
    ok "XFS: $points power cuts during a save, every file old or new, every failure named as an I/O error" ||
    fail "XFS: of $points power cuts $damaged left a damaged file, $misnamed a wrong status or reason"
  rm -f "$img"
fi

# Random SIGTERM and SIGKILL during saves on each path.
for p in plain space immutable mounted; do
  cut=0; left=0; runs=0
  for ((i = 0; i < kills; i++)); do
    d="$work/m/k$p"
    case $p in plain) mkdir -p "$d"; seed "$d" ;; space) full_tmpfs "$d" space ;;
               immutable) immutable_dat "$d" ;; mounted) mounted_note "$d" ;; esac
    sig=TERM; [ $((i % 2)) -eq 1 ] && sig=KILL
    # exec: the signal goes to the program, not to a shell that would leave it running.
    (cd "$d" && ENVTUNE_FRONTEND=headless ENVTUNE_DRIVES="C=$d" ENVTUNE_KEYS="F10 F3" exec "$envtune" -q \
       >/dev/null 2>&1) & pid=$!
    sleep "0.0$((RANDOM % 60))"; kill -$sig $pid 2>/dev/null; wait $pid 2>/dev/null
    runs=$((runs + 1))
    n=$(whole note "$d/_DAT/NOTE.ENV"); c=$(whole cfg "$d/envtune.cfg")
    [ "$n" = cut ] || [ "$c" = cut ] && { cut=$((cut + 1)); echo "      $p SIG$sig: NOTE.ENV $n, envtune.cfg $c"; }
    [ $sig = TERM ] && [ "$(temporaries "$d")" -ne 0 ] && left=$((left + 1))
    undo "$d"
  done
  if [ $cut -eq 0 ] && [ $left -eq 0 ]; then ok "$p: $runs random SIGTERM/SIGKILL, every file whole, no temporary after SIGTERM"
  else fail "$p: $cut of $runs runs left a cut file, $left SIGTERM runs a temporary"; fi
done

# Two runs at once, one in a PID namespace of its own, saving different values into one drive:
# both files always come from the same run, and neither run's live temporary is taken for stale.
mixed=0; pairs=60
for ((i = 0; i < pairs; i++)); do
  d="$work/m/pair"; mkdir -p "$d"; seed "$d"
  (cd "$d" && ENVTUNE_FRONTEND=headless ENVTUNE_DRIVES="C=$d" ENVTUNE_KEYS='BS BS BS "11" F10 F3' "$envtune" -q \
     >/dev/null 2>&1) &
  (cd "$d" && ENVTUNE_FRONTEND=headless ENVTUNE_DRIVES="C=$d" ENVTUNE_KEYS='BS BS BS "22" F10 F3' \
     unshare -p -f --mount-proc "$envtune" -q >/dev/null 2>&1) &
  wait
  page=$(od -An -tu2 -j80 -N2 "$d/_DAT/NOTE.ENV" | tr -d ' ')
  grep -q "^PageLength=$page"$'\r'"\$" "$d/envtune.cfg" || { mixed=$((mixed + 1)); echo "      NOTE.ENV $page, $(grep PageLength "$d/envtune.cfg" | tr -d '\r')"; }
  [ "$(temporaries "$d")" -eq 0 ] || mixed=$((mixed + 1))
  undo "$d"
done
[ $mixed -eq 0 ] && ok "$pairs pairs of runs, one in its own PID namespace: both files from one run" ||
  fail "$mixed of $pairs pairs mixed their files or left a temporary"

echo "faults: $failures failed"
[ $failures -eq 0 ]
