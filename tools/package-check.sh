#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks what lands there. Then makes the Debian
# packages as a packager would (a build of their own with Debian's hardening flags, installed
# under /usr), has lintian --pedantic check every package, and checks the program's package on
# its own, as `apt install --no-install-recommends` leaves it: its dependencies against the
# libraries its binaries link, and the unpacked program's version, a save from a key script and
# a save through the terminal view, with no window module beside it. Last, both packages
# unpacked together: the installed tree complete and the window module loading.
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
deb_build="$build-deb"
cmake -S . -B "$deb_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DENVTUNE_HARDENING=ON -DENVTUNE_WERROR=ON -DENVTUNE_TESTS=OFF -DENVTUNE_BENCH=OFF >/dev/null
cmake --build "$deb_build" >/dev/null
rm -f "$deb_build"/envtune*.deb
log=$(cd "$deb_build" && cpack -G DEB 2>&1) || fail "cpack failed: $log"
main=$(ls "$deb_build"/envtune_*.deb 2>/dev/null | head -n 1)
sdl=$(ls "$deb_build"/envtune-sdl_*.deb 2>/dev/null | head -n 1)
[ -f "$main" ] || fail "cpack made no envtune package in $deb_build"
[ -f "$sdl" ] || fail "cpack made no envtune-sdl package in $deb_build"

# No error, no warning; pedantic and informational tags are shown, not counted.
for deb in "$main" "$sdl"; do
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
[[ $recommends == envtune-sdl* ]] || fail "envtune does not recommend envtune-sdl: '$recommends'"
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

# Both packages together, as a desktop install has them.
dpkg -x "$main" "$tmp/root"
dpkg -x "$sdl" "$tmp/root"
tools/check-installed.sh "$tmp/root/usr"
echo "package-check: $(basename "$main") ($depends; Recommends: $recommends) and $(basename "$sdl"):" \
     "lintian clean; $version; a save from a key script and one in the terminal view without the window"
