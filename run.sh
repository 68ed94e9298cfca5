#!/usr/bin/env bash
# Installs what is missing, builds the release program and starts Cardeno.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
cd "$root"
scripts/install-deps
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true
export CCACHE_COMPILERCHECK=content
build="$root/build-release"
# Unity batches, as the test configuration: a first build compiles far fewer headers. The program
# stays static.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCARDENO_TESTS=OFF -DCARDENO_BENCH=OFF \
  -DCARDENO_UNITY=ON >/dev/null
# Only the program: it depends on everything it needs beside it at run time (reader programs,
# resource, barcode and camera libraries, fonts, layout styles), not on the developer tools.
cmake --build "$build" -j "$(nproc)" --target cardeno
exec "$build/bin/cardeno" "$@"
