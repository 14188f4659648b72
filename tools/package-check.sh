#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks what lands there; then makes the Debian
# package, unpacks it into a temporary root with dpkg -x, and runs the packaged program: its
# version and one save from a key script. With --install-only the package is left out.
set -euo pipefail
cd "$(dirname "$0")/.."
package=1
if [ "${1:-}" = "--install-only" ]; then package=0; shift; fi
build=${1:-build}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "package-check: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
tools/check-installed.sh "$tmp/prefix"
[ "$package" = 1 ] || exit 0

rm -f "$build"/envtune_*.deb
log=$(cd "$build" && cpack -G DEB 2>&1) || fail "cpack failed: $log"
debs=("$build"/envtune_*.deb)
deb=${debs[0]}
[ -f "$deb" ] || fail "cpack made no package in $build"
depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends == *libc6* ]] || fail "the package's dependencies do not come from dpkg-shlibdeps: '$depends'"
dpkg -x "$deb" "$tmp/root"
tools/check-installed.sh "$tmp/root/usr"

exe="$tmp/root/usr/bin/envtune"
version=$("$exe" --version)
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
echo "package-check: $(basename "$deb") ($depends): $version, a save from the packaged binary"
