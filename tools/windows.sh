#!/usr/bin/env bash
# Envtune for Windows: `build` cross-compiles envtune.exe with mingw, with SDL2, libpng and GoogleTest built
# once from Debian's source packages into a cache outside the clone, and packs the MSI and the
# zip; `test` runs what applies under wine.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
cache=${ENVTUNE_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/envtune-windows}
out=$root/build-windows
host=x86_64-w64-mingw32
prefix=$cache/prefix

deps() {
  tools/install-deps.sh g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 msitools wixl \
    dpkg-dev googletest xvfb xdotool xclip imagemagick zip unzip python3
}

# A deb-src line for each Debian archive the system uses, in a sources list of our own, so that
# the system's apt configuration is left as it is.
private_sources() {
  local list=$cache/apt/sources.list
  mkdir -p "$cache/apt/lists/partial" "$cache/apt/cache/archives/partial" "$cache/apt/parts"
  {
    # One-line style: "deb [options] URI suite components".
    [ ! -f /etc/apt/sources.list ] ||
      awk '$1 == "deb" { i = 2; if ($i ~ /^\[/) while ($i !~ /\]$/) i++; if ($i ~ /^\[/ || $i ~ /\]$/) i++
                         if ($i ~ /\/debian\/?$/) print "deb-src " $i " " $(i+1) " main" }' /etc/apt/sources.list
    # deb822 style: paragraphs with Types, URIs and Suites.
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      awk 'function flush() { if (deb && uri ~ /\/debian\/?$/) print "deb-src " uri " " suite " main"
                              deb = 0; uri = ""; suite = "" }
           /^[ \t]*$/ { flush(); next }
           $1 == "Types:" { for (i = 2; i <= NF; i++) if ($i == "deb") deb = 1 }
           $1 == "URIs:" { uri = $2 }
           $1 == "Suites:" { suite = $2 }
           END { flush() }' "$f"
    done
  } | sort -u >"$list"
  [ -s "$list" ] || { echo "windows.sh: no Debian archive in /etc/apt to take sources from" >&2; exit 1; }
  apt_private=(-o Dir::Etc::SourceList="$list" -o Dir::Etc::SourceParts="$cache/apt/parts"
               -o Dir::State::Lists="$cache/apt/lists" -o Dir::Cache="$cache/apt/cache"
               -o APT::Sandbox::User=root -o Debug::NoLocking=1)
}

fetch_source() {   # package, into $cache/src
  local pkg=$1
  mkdir -p "$cache/src"
  if ! ls -d "$cache/src/$pkg"-*/ >/dev/null 2>&1; then
    [ -n "${apt_updated:-}" ] || { apt-get "${apt_private[@]}" update -qq; apt_updated=1; }
    (cd "$cache/src" && apt-get "${apt_private[@]}" source -qq "$pkg" >/dev/null)
  fi
}

libraries() {
  [ -f "$prefix/.done" ] && return
  private_sources
  fetch_source libsdl2
  fetch_source libpng1.6
  local zlib=/usr/x86_64-w64-mingw32
  local sdl png
  sdl=$(ls -d "$cache/src"/libsdl2-*/ | head -1)
  png=$(ls -d "$cache/src"/libpng1.6-*/ | head -1)
  local toolchain=$cache/toolchain.cmake
  cat >"$toolchain" <<TC
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $host-gcc-posix)
set(CMAKE_CXX_COMPILER $host-g++-posix)
set(CMAKE_RC_COMPILER $host-windres)
set(CMAKE_FIND_ROOT_PATH $prefix $zlib)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
TC
  rm -rf "$cache/build-sdl" "$cache/build-png"
  cmake -S "$sdl" -B "$cache/build-sdl" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL_SHARED=ON -DSDL_STATIC=OFF \
    -DSDL_TEST=OFF >/dev/null
  cmake --build "$cache/build-sdl" >/dev/null
  cmake --install "$cache/build-sdl" >/dev/null
  cmake -S "$png" -B "$cache/build-png" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DPNG_SHARED=OFF -DPNG_STATIC=ON \
    -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DZLIB_USE_STATIC_LIBS=ON >/dev/null
  cmake --build "$cache/build-png" >/dev/null
  cmake --install "$cache/build-png" >/dev/null
  # GoogleTest from Debian's own copy of its sources, for the unit tests under wine.
  cmake -S /usr/src/googletest -B "$cache/build-gtest" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -Dgtest_disable_pthreads=OFF >/dev/null
  cmake --build "$cache/build-gtest" >/dev/null
  cmake --install "$cache/build-gtest" >/dev/null
  touch "$prefix/.done"
}

program() {
  cmake -S . -B "$out" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$cache/toolchain.cmake" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DENVTUNE_WERROR=ON -DENVTUNE_TESTS=ON -DENVTUNE_BENCH=OFF \
    -DCMAKE_PREFIX_PATH="$prefix" -DZLIB_USE_STATIC_LIBS=ON >/dev/null
  cmake --build "$out" --target envtune envtunew hold_open console_event exit_zero answer_box installer_page
  cp "$prefix/bin/SDL2.dll" "$out/"
  "$host-strip" "$out/envtune.exe" "$out/envtunew.exe" "$out/SDL2.dll"
}

# CMake's project version, as the build wrote it down.
version() { cat "$out/version.txt"; }

# The licences of what the programs carry besides Envtune's own: SDL2 (SDL2.dll), libpng and
# zlib (linked in), and winpthreads (the threads of the C++ runtime, linked in).
notices() {
  local sdl png
  sdl=$(ls -d "$cache/src"/libsdl2-*/ | head -1)
  png=$(ls -d "$cache/src"/libpng1.6-*/ | head -1)
  echo "Envtune for Windows carries these libraries, each under its own licence."
  echo
  echo "== SDL2 $(basename "$sdl" | sed 's/^libsdl2-//; s/+dfsg$//') (SDL2.dll) =="
  echo
  cat "$sdl/LICENSE.txt"
  echo
  echo "== libpng $(basename "$png" | sed 's/^libpng1.6-//') (in envtune.exe and envtunew.exe) =="
  echo
  cat "$png/LICENSE"
  echo
  echo "== zlib (in envtune.exe and envtunew.exe) =="
  echo
  # zlib's licence is the opening comment of its header.
  awk '/^\/\* zlib.h/ { on = 1 } on { print } on && /\*\// { exit }' /usr/$host/include/zlib.h
  echo
  echo "== winpthreads, of the mingw-w64 project (in envtune.exe and envtunew.exe) =="
  echo
  # Its paragraphs of Debian's machine-readable copyright, and the text of the expat licence.
  awk '/^Files: mingw-w64-libraries\/winpthreads\// { on = 1 } /^Files:/ && !/winpthreads/ { on = 0 }
       /^License: expat$/ && !on { lic = 1 } /^$/ { if (lic) print ""; lic = 0 } on || lic { print }' \
    /usr/share/doc/mingw-w64-common/copyright
}

# The MSI, from the files packages() put beside the programs; a second call makes another build
# of the same version, as CI does with every run.
msi_package() {
  # wixl takes the files by paths relative to where it runs.
  (cd "$out" && wixl -a x64 -o "$1" envtune.wxs)
  # What wixl leaves out or gets wrong: the File table's versions, which Windows Installer
  # compares on an upgrade; an upgrade's inclusive maximum (a primary key, so the row is made
  # again), so that a rebuild of the installed version replaces it rather than installing beside
  # it; and the actions that set properties, run at once rather than in the script.
  local msi=$1 v code sdl_version q=()
  v=$(version)
  sdl_version=$(awk -F'"' '/set\(PACKAGE_VERSION / { print $2; exit }' "$prefix/lib/cmake/SDL2/SDL2ConfigVersion.cmake")
  code=$(msiinfo export "$msi" Property | awk '$1 == "UpgradeCode" { print toupper($2) }' | tr -d '\r')
  q+=(-q "DELETE FROM \`Upgrade\` WHERE \`ActionProperty\` = 'ENVTUNEUPGRADED'")
  q+=(-q "INSERT INTO \`Upgrade\` (\`UpgradeCode\`, \`VersionMin\`, \`VersionMax\`, \`Attributes\`, \`ActionProperty\`)
          VALUES ('$code', '0.0.0', '$v', 768, 'ENVTUNEUPGRADED')")
  q+=(-q "UPDATE \`File\` SET \`Version\` = '$v.0', \`Language\` = '1033' WHERE \`File\` = 'envtune.exe' OR \`File\` = 'envtunew.exe'")
  q+=(-q "UPDATE \`File\` SET \`Version\` = '$sdl_version.0', \`Language\` = '1033' WHERE \`File\` = 'SDL2.dll'")
  q+=(-q "UPDATE \`CustomAction\` SET \`Type\` = 51 WHERE \`Action\` = 'SetInstallLocation' OR \`Action\` = 'PerUserFolder'")
  # wixl places actions said to come before or after another in no fixed order: the folder for
  # a per-user install is set before the folders are resolved, the install location after.
  for table in InstallExecuteSequence InstallUISequence; do
    q+=(-q "UPDATE \`$table\` SET \`Sequence\` = 990 WHERE \`Action\` = 'PerUserFolder'")
  done
  q+=(-q "UPDATE \`InstallExecuteSequence\` SET \`Sequence\` = 1001 WHERE \`Action\` = 'SetInstallLocation'")
  # The pages of a full-UI install, which wixl cannot make: the licences shipped, then the end.
  local ui=$out/msi-ui line
  rm -rf "$ui"; mkdir -p "$ui"
  while IFS= read -r line; do q+=(-q "$line"); done \
    < <(tools/windows-msi-ui.py "$ui" "$out/LICENSE.txt" "$out/THIRD-PARTY-NOTICES.txt")
  for table in "$ui"/*.idt; do q+=(-i "$table"); done
  msibuild "$msi" "${q[@]}"
}

# The MSI (a Start-menu shortcut with the icon, an uninstall entry) and a zip for those who
# install nothing.
packages() {
  local v
  v=$(version)
  # Windows's own line ends, so that Notepad shows the text as it is.
  sed 's/$/\r/' data/windows/README.txt >"$out/README.txt"
  sed 's/$/\r/' LICENSE >"$out/LICENSE.txt"
  notices | sed 's/$/\r/' >"$out/THIRD-PARTY-NOTICES.txt"
  msi_package "$out/envtune-$v-x64.msi"
  rm -rf "$out/zip" "$out/envtune-$v-x64.zip"
  mkdir -p "$out/zip/Envtune-$v"
  cp "$out/envtune.exe" "$out/envtunew.exe" "$out/SDL2.dll" "$out/README.txt" "$out/LICENSE.txt" \
     "$out/THIRD-PARTY-NOTICES.txt" "$out/zip/Envtune-$v/"
  (cd "$out/zip" && zip -qr "../envtune-$v-x64.zip" "Envtune-$v")
  rm -rf "$out/zip"
  echo "built $out/envtune.exe, envtunew.exe, envtune-$v-x64.msi and envtune-$v-x64.zip"
}

# A wine prefix of our own in the cache, made once; no Mono or Gecko asked for.
wine_prefix() {
  export WINEPREFIX=$cache/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  [ -f "$WINEPREFIX/system.reg" ] || /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
  /usr/lib/wine/wineserver -w
}

# The Linux program the Windows one is compared with, without the window.
linux_reference() {
  cmake -S . -B "$out/linux" -G Ninja -DENVTUNE_SDL=OFF -DENVTUNE_TESTS=OFF -DENVTUNE_BENCH=OFF >/dev/null
  cmake --build "$out/linux" --target envtune >/dev/null
}

tests() {   # the suites to run, all by default
  local suites=" ${*:-unit e2e semantics msi window} "
  wine_prefix
  linux_reference
  local work=$out/test failed=0
  rm -rf "$work"; mkdir -p "$work"
  cmake --build "$out"
  [[ $suites != *" unit "* ]] || tests/windows/wine_unit.sh "$out/tests/windows" "$prefix/bin" || failed=1
  [[ $suites != *" e2e "* ]] || tests/windows/wine_e2e.sh "$out/envtune.exe" "$out/linux/envtune" "$work/e2e" || failed=1
  [[ $suites != *" semantics "* ]] || tests/windows/wine_semantics.sh "$out" "$work/semantics" || failed=1
  if [[ $suites == *" msi "* ]]; then
    mkdir -p "$work/msi-builds"
    msi_package "$work/msi-builds/rebuilt.msi"
    tests/windows/wine_msi.sh "$out/envtune-$(version)-x64.msi" "$work/msi-builds/rebuilt.msi" \
      "$out/envtune-$(version)-x64.zip" "$work/msi" || failed=1
    tests/windows/wine_msi_pages.sh "$out/envtune-$(version)-x64.msi" "$out/tests/windows/installer_page.exe" \
      "$work/msi-pages" || failed=1
  fi
  [[ $suites != *" window "* ]] || tests/windows/wine_window.sh "$out" "$out/linux/envtune" "$work/window" || failed=1
  /usr/lib/wine/wineserver -w
  [ "$failed" = 0 ] || { echo "windows.sh test: failures above" >&2; exit 1; }
  echo "windows.sh test: all passed"
}

case "${1:-}" in
  deps) deps ;;
  libraries) deps; libraries ;;
  build) deps; libraries; program; packages ;;
  test) shift; deps; libraries; program; packages; tests "$@" ;;
  *) echo "usage: tools/windows.sh build | test [unit e2e semantics msi window]" >&2; exit 2 ;;
esac
