#!/usr/bin/env bash
# Installs what is missing, builds the test configuration (sanitizers on, warnings as errors;
# unity batches and shared libraries linked with lld, for a fast clean build) and runs every
# test, one process per test suite; each fuzz target runs once over its seeds as a test. With
# CARDENO_FUZZ_SECONDS (.ci/run sets 20), it then builds the fuzz targets with clang and lets
# each look for new inputs that long from its seeds.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
cd "$root"
scripts/install-deps
# Command, string and message numbers are written by name only.
scripts/check-numbers
# Each folder includes only the folders below it (the order is in the script).
scripts/check-layers
# The static configuration's programs name each library of ours once inside whole-archive groups
# (a configure only: this run builds shared libraries). It runs beside the test configuration's
# configure: both mostly wait on small processes.
scripts/check-links &
check_links=$!

# Let a clean clone in another folder reuse the compile cache.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true
export CCACHE_COMPILERCHECK=content

jobs="$(nproc)"
build="$root/build-test"
# -Og with line tables only: about half the compile time of -O1 -g under the sanitizers, and
# still file and line in every report.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-Og -g1" \
  -DCARDENO_SANITIZE=ON -DCARDENO_TESTS=ON -DCARDENO_BENCH=OFF -DCARDENO_WERROR=ON \
  -DCARDENO_UNITY=ON -DCARDENO_SHARED=ON -DCARDENO_LLD=ON >/dev/null
wait "$check_links"
cmake --build "$build" -j "$jobs"
(cd "$build" && ctest --output-on-failure -j "$jobs" "$@")

fuzz_seconds="${CARDENO_FUZZ_SECONDS:-0}"
if [ "$fuzz_seconds" != 0 ]; then
  started=$SECONDS
  # A fixed seed: the test run stays repeatable; longer runs with new seeds are scripts/fuzz's.
  CARDENO_FUZZ_SEED="${CARDENO_FUZZ_SEED:-20261213}" CARDENO_BUILD_JOBS="$jobs" scripts/fuzz all "$fuzz_seconds"
  echo "fuzz targets built and run in $((SECONDS - started)) s"
fi
