#!/usr/bin/env bash
# Builds the web page with Emscripten into build-web/site/ (ENVTUNE_WEB_BUILD names another
# folder than build-web) and serves it on 127.0.0.1 with its pre-compressed files.
#   tools/web.sh            build, then serve on port 8000 (ENVTUNE_WEB_PORT to change it)
#   tools/web.sh build      build only
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
# Debian's Emscripten runs its JavaScript optimizer under node, which finds Debian's acorn here.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
build=${ENVTUNE_WEB_BUILD:-build-web}
emcmake cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel >/dev/null
cmake --build "$build"
[ "${1:-serve}" = build ] && exit 0
port=${ENVTUNE_WEB_PORT:-8000}
exec python3 tools/web_serve.py "$build/site" "$port"
