#!/usr/bin/env bash
# Builds the program and runs every test: once in build/, then again in build-asan/ with
# the address, undefined-behaviour and float-cast sanitizers; then every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)
(cd build && ctest --output-on-failure -j "$jobs" --timeout 240)

if [ ! -f build-asan/build.ninja ]; then
  cmake -S . -B build-asan -G Ninja -DDMM_SANITIZE=ON
fi
cmake --build build-asan
(cd build-asan && ctest --output-on-failure -j "$jobs" --timeout 240)

# Every fuzz target for a bounded time from its seed corpus; a finding fails the run.
exec tests/fuzz/run-all.sh
