#!/usr/bin/env bash
# Checks an installed tree (a --prefix of cmake --install, or the usr/ of unpacked packages):
# the program, a compressed man page groff reads without a warning that fits 80 columns, the
# bash completion, the icons in the sizes the desktop asks for, the licences beside the README,
# and, with the window's module and only then, a desktop entry and AppStream metainfo their
# validators accept.
set -euo pipefail
prefix=${1:?usage: tools/check-installed.sh PREFIX}
fail() { echo "check-installed: $*" >&2; exit 1; }

[ -x "$prefix/bin/envtune" ] || fail "no $prefix/bin/envtune"
man="$prefix/share/man/man1/envtune.1.gz"
[ -f "$man" ] || fail "no $man"
warnings=$(zcat "$man" | groff -man -ww -z 2>&1) || fail "groff failed on $man: $warnings"
[ -z "$warnings" ] || fail "groff warns about $man: $warnings"
# Read in an 80-column terminal, no line of the page is wider (in bytes, as UTF-8 shows it).
wide=$(MANWIDTH=80 LC_ALL=C.UTF-8 MAN_KEEP_FORMATTING="" man -l "$man" 2>/dev/null | LC_ALL=C awk 'length > 80')
[ -z "$wide" ] || fail "$man has lines past 80 bytes at 80 columns:
$wide"
doc="$prefix/share/doc/envtune"
for file in copyright changelog.Debian.gz README.md.gz README.Debian LICENSE LICENSE-VGA8; do
  [ -f "$doc/$file" ] || fail "no $doc/$file"
done
zgrep -q '/share/doc/envtune/README\.md\.gz' "$man" || fail "$man does not name the installed README"
completion="$prefix/share/bash-completion/completions/envtune"
[ -f "$completion" ] && bash -n "$completion" || fail "no bash completion at $completion"
for size in 16 24 32 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/envtune.png"
  [ -f "$icon" ] || fail "no $icon"
  file -b "$icon" | grep -q "^PNG image data, $size x $size," || fail "$icon is not a $size x $size PNG: $(file -b "$icon")"
done
icon="$prefix/share/icons/hicolor/scalable/apps/envtune.svg"
file -b "$icon" | grep -q "^SVG Scalable Vector Graphics image" || fail "$icon is not an SVG image: $(file -b "$icon" 2>&1)"
# The menu entry and the software centre's description come with the window's module, so that
# a click in the menu always starts a program that can show itself. The module, where there is
# one, is found from the installed program and loads: with a display that is named but not
# there, the program gets as far as asking SDL for it.
desktop="$prefix/share/applications/org.envtune.Envtune.desktop"
metainfo=("$prefix"/share/metainfo/*.metainfo.xml)
module=$(find "$prefix" -name envtune-sdl.so | head -n 1)
if [ -z "$module" ]; then
  [ ! -e "$desktop" ] && [ ! -e "${metainfo[0]}" ] || fail "a menu entry or metainfo without the window's module"
else
  [ -f "$desktop" ] || fail "no $desktop"
  desktop-file-validate "$desktop" || fail "desktop-file-validate refuses $desktop"
  [ -f "${metainfo[0]}" ] || fail "no metainfo under $prefix/share/metainfo"
  appstreamcli validate --no-net "${metainfo[@]}" >/dev/null || {
    appstreamcli validate --no-net "${metainfo[@]}" >&2 || true
    fail "appstreamcli refuses ${metainfo[*]}"
  }
  # The software centre opens the program through the desktop entry its metainfo names.
  launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "${metainfo[@]}")
  [ "$launchable" = "$(basename "$desktop")" ] || fail "the metainfo launches '$launchable', not $(basename "$desktop")"
  grep -q "<release version=\"$("$prefix/bin/envtune" --version | head -n 1 | cut -d' ' -f2)\"" "${metainfo[@]}" ||
    fail "${metainfo[*]} lists no release of this version"
  home=$(mktemp -d)
  err=$(env -i PATH=/usr/bin:/bin HOME="$home" DISPLAY=:4711 "$prefix/bin/envtune" --frontend sdl 2>&1 >/dev/null) || true
  rm -rf "$home"
  [[ $err == *"cannot open display :4711"* ]] || fail "the installed program does not load $module: $err"
fi
# The version the program reports is the one its man page names.
version=$("$prefix/bin/envtune" --version | head -n 1 | cut -d' ' -f2)
zgrep -q "^\.TH ENVTUNE 1 .* \"Envtune $version\"" "$man" || fail "$man is not about version $version"
echo "check-installed: $prefix is complete (version $version${module:+, with the window})"
