#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks what lands there. Then makes the Debian
# packages as a packager would (a build of their own with Debian's hardening flags, installed
# under /usr), configured from / with a group-writable umask and no SOURCE_DATE_EPOCH, and once
# more from a copy of the tree elsewhere configured from inside its build folder with umask 022:
# the two must be the same bytes (diffoscope shows what differs). Every package: lintian --pedantic, fixed permissions, the
# last commit's file times, no path of the build's folders; each -dbgsym package for its
# binary's Build ID. The program's package on its own, as `apt install --no-install-recommends`
# leaves it: its dependencies against the libraries its binaries link, and the unpacked
# program's version, a save from a key script and a save through the terminal view, with no
# window module beside it. Last, both packages unpacked together: the installed tree complete
# and the window module loading; and the desktop's menu in a private session with each install
# (tools/package-menu-test.py).
# With --install-only only the first step runs.
#   tools/package-check.sh [--install-only] BUILD     (the packages are made in BUILD-deb)
set -euo pipefail
cd "$(dirname "$0")/.."
package=1
if [ "${1:-}" = "--install-only" ]; then package=0; shift; fi
build=${1:-build}
tmp=$(mktemp -d)
tmux_socket=envtune-package-check-$$
trap 'tmux -L "$tmux_socket" kill-server 2>/dev/null || true; [ -n "${KEEP:-}" ] || rm -rf "$tmp"' EXIT
fail() { echo "package-check: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
tools/check-installed.sh "$tmp/prefix"
[ "$package" = 1 ] || exit 0

tools/install-deps.sh lintian
# Made as a packager whose umask leaves folders group-writable would make them, and without
# SOURCE_DATE_EPOCH: fixed permissions and file times are the build's to give.
umask 002
unset SOURCE_DATE_EPOCH
# make_debs FROM SOURCE BUILD: configures from the folder FROM, as `cd FROM && cmake -S SOURCE -B
# BUILD` does (SOURCE and BUILD may be relative to FROM), then builds and packages.
make_debs() {
  mkdir -p "$1/$3"
  (cd "$1" && cmake -S "$2" -B "$3" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
     -DENVTUNE_HARDENING=ON -DENVTUNE_WERROR=ON -DENVTUNE_TESTS=OFF -DENVTUNE_BENCH=OFF >/dev/null &&
   cmake --build "$3" >/dev/null && cd "$3" && rm -f envtune*.deb envtune*.ddeb && cpack -G DEB >cpack.log 2>&1) ||
    fail "the packages were not made in $1/$3: $(tail -n 20 "$1/$3/cpack.log" 2>/dev/null)"
}
deb_build="$build-deb"
# Started from "/", which is neither the source nor the build folder.
make_debs / "$PWD" "$(realpath -m "$deb_build")"
main=$(ls "$deb_build"/envtune_*.deb 2>/dev/null | head -n 1)
sdl=$(ls "$deb_build"/envtune-sdl_*.deb 2>/dev/null | head -n 1)
[ -f "$main" ] || fail "cpack made no envtune package in $deb_build"
[ -f "$sdl" ] || fail "cpack made no envtune-sdl package in $deb_build"
debs=("$deb_build"/envtune*.deb "$deb_build"/envtune*-dbgsym_*.ddeb)
[ ${#debs[@]} = 4 ] || fail "want envtune, envtune-sdl and their -dbgsym packages, not: ${debs[*]##*/}"

# The same bytes from another copy of the tree at another path, configured from a build folder
# inside it (`mkdir b && cd b && cmake ..`): the same commit and, when the tree has changes not committed, the same changes.
copy="$tmp/elsewhere/envtune"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git clone -q --no-checkout . "$copy"
  git -C "$copy" checkout -q --detach "$(git rev-parse HEAD)"
  git diff HEAD --binary >"$tmp/changes"
  [ ! -s "$tmp/changes" ] || (cd "$copy" && git apply "$tmp/changes")
  git ls-files --others --exclude-standard -z | xargs -0 -r cp --parents -t "$copy"
else
  mkdir -p "$copy" && tar --exclude='./build*' -cf - . | tar -xf - -C "$copy"
fi
# This one with the usual umask: the same bytes whatever the umask.
(umask 022 && make_debs "$copy/b" .. .)
for deb in "${debs[@]}"; do
  other="$copy/b/$(basename "$deb")"
  [ -f "$other" ] || fail "the second build made no $(basename "$deb")"
  if ! cmp -s "$deb" "$other"; then
    tools/install-deps.sh diffoscope-minimal >/dev/null
    diffoscope --text - "$deb" "$other" | head -n 200 || true
    fail "$(basename "$deb") differs between $deb_build and $copy/b"
  fi
done

# What is in every package: fixed permissions, root's, the last commit's file times, and no
# path of the folders they were built in.
epoch=$(git log -1 --format=%ct 2>/dev/null || dpkg-parsechangelog --file "$deb_build/changelog.Debian" -S Timestamp)
stamp=$(TZ=UTC date -d "@$epoch" '+%Y-%m-%d %H:%M')
for deb in "${debs[@]}"; do
  odd=$(TZ=UTC dpkg-deb -c "$deb" | awk -v stamp="$stamp" '
    $1 !~ /^(drwxr-xr-x|-rw-r--r--|-rwxr-xr-x|lrwxrwxrwx)$/ || $2 != "root/root" || $4 " " $5 != stamp')
  [ -z "$odd" ] || fail "$(basename "$deb") has entries not rwxr-xr-x or rw-r--r--, root's, from $stamp: $odd"
  odd=$(ar tv "$deb" | grep -v '^rw-r--r-- 0/0 ' || true)
  [ -z "$odd" ] || fail "$(basename "$deb")'s archive members are not rw-r--r--, root's: $odd"
  dpkg -x "$deb" "$tmp/paths"
done
for folder in "$PWD" "$(cd "$deb_build" && pwd)" "$copy"; do
  found=$(grep -rlF "$folder" "$tmp/paths" || true)
  [ -z "$found" ] || fail "the packages name the build's folder $folder in: $found"
done
# Each -dbgsym package holds the symbols of its package's binary, by its Build ID.
for pair in "$main:envtune-dbgsym" "$sdl:envtune-sdl-dbgsym"; do
  deb=${pair%%:*}
  ddeb=$(ls "$deb_build/${pair#*:}"_*.ddeb)
  dpkg -x "$deb" "$tmp/ids"
  elf=$(find "$tmp/ids/usr" -type f \( -path '*/bin/envtune' -o -name envtune-sdl.so \) | head -n 1)
  id=$(readelf -n "$elf" | sed -n 's/.*Build ID: \([0-9a-f]*\).*/\1/p')
  [ "$(dpkg-deb -f "$ddeb" Build-Ids)" = "$id" ] || fail "$(basename "$ddeb") is not for Build ID $id"
  [[ $(dpkg-deb -c "$ddeb") == *"usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug"* ]] ||
    fail "$(basename "$ddeb") has no symbols for $id"
  rm -rf "$tmp/ids"
done

# No error, no warning; pedantic and informational tags are shown, not counted.
for deb in "${debs[@]}"; do
  tags=$(lintian --pedantic --display-info "$deb" 2>&1) || true
  [ -n "$tags" ] && echo "$tags"
  if grep -q '^[EW]: ' <<<"$tags"; then fail "lintian reports errors or warnings on $(basename "$deb")"; fi
done

# The program's package alone: SDL only through the window's package, which it recommends,
# and every library its binaries link provided by a package it depends on.
depends=$(dpkg-deb -f "$main" Depends)
recommends=$(dpkg-deb -f "$main" Recommends)
[[ $depends == *libc6* ]] || fail "the dependencies do not come from dpkg-shlibdeps: '$depends'"
[[ $depends != *sdl* ]] || fail "envtune depends on SDL: '$depends'"
[[ $recommends == "envtune-sdl, libdbus-1-3" ]] || fail "envtune recommends '$recommends', not envtune-sdl and libdbus-1-3"
[[ $(dpkg-deb -f "$main" Suggests) == xdg-utils ]] || fail "envtune does not suggest xdg-utils"
[[ $(dpkg-deb -f "$sdl" Depends) == *"envtune (= $(dpkg-deb -f "$main" Version))"* ]] ||
  fail "envtune-sdl does not depend on this envtune: $(dpkg-deb -f "$sdl" Depends)"
dpkg -x "$main" "$tmp/main"
[ -z "$(find "$tmp/main" -name envtune-sdl.so)" ] || fail "the window module is in the envtune package"
names=" $(sed 's/ *([^)]*)//g; s/ *| */ /g; s/, */ /g' <<<"$depends") "
while read -r elf; do
  for lib in $(readelf -d "$elf" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    path=$(ldd "$elf" | awk -v lib="$lib" '$1 == lib && $2 == "=>" {print $3; exit}')
    [ -n "$path" ] || fail "$elf links $lib, which this machine does not have"
    owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(readlink -f "$path")" 2>/dev/null) ||
      fail "no package owns $path, which $elf links"
    owner=${owner%%:*}
    [[ $names == *" $owner "* ]] || fail "$elf links $lib from $owner, which envtune does not depend on ($depends)"
  done
done < <(find "$tmp/main" -type f -exec sh -c 'file -b "$1" | grep -q "^ELF"' _ {} \; -print)

exe="$tmp/main/usr/bin/envtune"
version=$("$exe" --version | head -n 1)
[[ $version =~ ^envtune\ [0-9]+\.[0-9]+\.[0-9]+ ]] || fail "--version says '$version'"
mkdir -p "$tmp/c/_DAT"
err=$(cd "$tmp" && env -i PATH=/usr/bin:/bin HOME="$tmp" "$exe" --frontend headless --drive "C=$tmp/c" \
        --keys 'A-p "66" F10 F3' 2>&1 >/dev/null) || fail "the packaged program failed: $err"
size=$(stat -c %s "$tmp/c/_DAT/note.env" 2>/dev/null || echo none)
[ "$size" = 168 ] || fail "NOTE.ENV from the packaged program: $size bytes"
grep -q '^PageLength=66' "$tmp/c/envtune.cfg" || fail "the typed page length is not in envtune.cfg"
want="envtune: wrote $tmp/c/_DAT/note.env
envtune: wrote $tmp/c/envtune.cfg"
[ "$err" = "$want" ] || fail "the packaged program said '$err'"

# The terminal view of the packaged program, without the window's package, in a tmux window
# large enough for its braille picture, with a display named that it cannot use.
mkdir -p "$tmp/t/_DAT"
tmux -L "$tmux_socket" -f /dev/null new-session -d -x 330 -y 56 \
  "env -i PATH=/usr/bin:/bin HOME=$tmp TERM=xterm-256color DISPLAY=:4711 ENVTUNE_TTY_GRAPHICS=braille \
   ENVTUNE_READY_FD=3 $exe --drive C=$tmp/t 3>$tmp/ready 2>$tmp/tty.err; echo \$? >$tmp/tty.status"
for _ in $(seq 300); do [ -s "$tmp/ready" ] && break; sleep 0.1; done
[ -s "$tmp/ready" ] || fail "the packaged terminal view never showed its screen: $(cat "$tmp/tty.err" 2>/dev/null)"
tmux -L "$tmux_socket" send-keys M-p 7 7 F10 F3
for _ in $(seq 300); do [ -s "$tmp/tty.status" ] && break; sleep 0.1; done
[ "$(cat "$tmp/tty.status" 2>/dev/null)" = 0 ] || fail "the packaged terminal view ended with '$(cat "$tmp/tty.status" 2>/dev/null)': $(cat "$tmp/tty.err")"
grep -q '^PageLength=77' "$tmp/t/envtune.cfg" || fail "the terminal view's save did not reach envtune.cfg"
grep -q "cannot open a window on display :4711: envtune-sdl.so is not installed" "$tmp/tty.err" ||
  fail "the terminal view did not say why there is no window: $(cat "$tmp/tty.err")"

# The program's package alone is complete as installed, without a menu entry; its man page
# names the README where the package puts it.
tools/check-installed.sh "$tmp/main/usr"
readme=/usr/share/doc/envtune/README.md.gz
[ -f "$tmp/main$readme" ] && zgrep -qF "$readme" "$tmp/main/usr/share/man/man1/envtune.1.gz" ||
  fail "the man page does not name $readme, or the package has none"

# Both packages together, as a desktop install has them.
dpkg -x "$main" "$tmp/root"
dpkg -x "$sdl" "$tmp/root"
tools/check-installed.sh "$tmp/root/usr"

# The desktop's menu with the program alone and with the window, in a private session.
/usr/bin/python3 tools/package-menu-test.py "$tmp/main" "$tmp/root" || fail "the menu entry does not do what it should"
echo "package-check: $(basename "$main") ($depends; Recommends: $recommends) and $(basename "$sdl"), with their" \
     "-dbgsym packages: lintian clean, the same bytes from two folders and umasks 002 and 022; $version;" \
     "a save from a key script and one in the terminal view without the window; the menu entry only with the window"
