#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, and those named as arguments
# (a check that needs more installs them through this script).
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config libpng-dev libsdl2-dev libgtest-dev libgmock-dev
          libbenchmark-dev xvfb xauth xdotool x11-xserver-utils tmux screen valgrind
          clang-14 libclang-rt-14-dev
          emscripten node-acorn chromium python3 brotli
          zlib1g-dev xterm konsole kitty libgl1-mesa-dri x11-apps ncurses-term foot-terminfo
          groff man-db desktop-file-utils appstream dpkg-dev file x11-utils
          libdbus-1-dev dbus-daemon python3-dbus python3-gi "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then sudo=(); elif command -v sudo >/dev/null; then sudo=(sudo); else
  echo "install these Debian packages first: ${missing[*]}" >&2; exit 1
fi
export DEBIAN_FRONTEND=noninteractive
# Another install running at the same time holds the lock for a while; wait for it.
lock=(-o DPkg::Lock::Timeout=600)
"${sudo[@]}" apt-get "${lock[@]}" update -qq
"${sudo[@]}" apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
