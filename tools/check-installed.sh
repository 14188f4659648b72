#!/usr/bin/env bash
# Checks an installed tree (a --prefix of cmake --install, or the usr/ of the unpacked package):
# the program, a compressed man page groff reads without a warning, a desktop entry and AppStream
# metainfo their validators accept, the icons in the sizes the desktop asks for, and the
# licences beside the README.
set -euo pipefail
prefix=${1:?usage: tools/check-installed.sh PREFIX}
fail() { echo "check-installed: $*" >&2; exit 1; }

[ -x "$prefix/bin/envtune" ] || fail "no $prefix/bin/envtune"
man="$prefix/share/man/man1/envtune.1.gz"
[ -f "$man" ] || fail "no $man"
warnings=$(zcat "$man" | groff -man -ww -z 2>&1) || fail "groff failed on $man: $warnings"
[ -z "$warnings" ] || fail "groff warns about $man: $warnings"
desktop="$prefix/share/applications/org.envtune.Envtune.desktop"
[ -f "$desktop" ] || fail "no $desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate refuses $desktop"
metainfo=("$prefix"/share/metainfo/*.metainfo.xml)
[ -f "${metainfo[0]}" ] || fail "no metainfo under $prefix/share/metainfo"
appstreamcli validate --no-net "${metainfo[@]}" >/dev/null || {
  appstreamcli validate --no-net "${metainfo[@]}" >&2 || true
  fail "appstreamcli refuses ${metainfo[*]}"
}
# The software centre opens the program through the desktop entry its metainfo names.
launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "${metainfo[@]}")
[ "$launchable" = "$(basename "$desktop")" ] || fail "the metainfo launches '$launchable', not $(basename "$desktop")"
for size in 16 32 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/envtune.png"
  [ -f "$icon" ] || fail "no $icon"
  file -b "$icon" | grep -q "^PNG image data, $size x $size," || fail "$icon is not a $size x $size PNG: $(file -b "$icon")"
done
doc="$prefix/share/doc/envtune"
for file in copyright changelog.Debian.gz README.md LICENSE LICENSE-VGA8; do
  [ -f "$doc/$file" ] || fail "no $doc/$file"
done
# The window's module, where the build has one, is found from the installed program and loads:
# with a display that is named but not there, the program gets as far as asking SDL for it.
module=$(find "$prefix" -name envtune-sdl.so | head -n 1)
if [ -n "$module" ]; then
  home=$(mktemp -d)
  err=$(env -i PATH=/usr/bin:/bin HOME="$home" DISPLAY=:4711 "$prefix/bin/envtune" --frontend sdl 2>&1 >/dev/null) || true
  rm -rf "$home"
  [[ $err == *"cannot open display :4711"* ]] || fail "the installed program does not load $module: $err"
fi
# The version the program reports is the one its man page and its release list name.
version=$("$prefix/bin/envtune" --version | head -n 1 | cut -d' ' -f2)
zgrep -q "^\.TH ENVTUNE 1 .* \"Envtune $version\"" "$man" || fail "$man is not about version $version"
grep -q "<release version=\"$version\"" "${metainfo[@]}" || fail "${metainfo[*]} lists no release $version"
echo "check-installed: $prefix is complete (version $version)"
