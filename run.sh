#!/usr/bin/env bash
# Installs what is missing, builds the release configuration and starts Cardeno.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
cd "$root"
scripts/install-deps
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true
export CCACHE_COMPILERCHECK=content
build="$root/build-release"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCARDENO_TESTS=OFF -DCARDENO_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
exec "$build/bin/cardeno" "$@"
