#!/usr/bin/env bash
# Builds the program and runs every test: once in build/, then again in build-asan/ with
# the address, undefined-behaviour and float-cast sanitizers; then every fuzz target. Each
# stage says when it starts and how long the run has taken so far.
set -euo pipefail
cd "$(dirname "$0")/.."
stage() { echo "== run-tests: $* (at ${SECONDS} s)"; }

stage "packages and the build in build/"
scripts/setup.sh
jobs=$(nproc)
stage "the tests in build/"
(cd build && ctest --output-on-failure -j "$jobs" --timeout 240)

stage "the sanitizer build in build-asan/"
if [ ! -f build-asan/build.ninja ]; then
  cmake -S . -B build-asan -G Ninja -DDMM_SANITIZE=ON
fi
cmake --build build-asan
stage "the tests in build-asan/"
(cd build-asan && ctest --output-on-failure -j "$jobs" --timeout 240)

# Every fuzz target for a bounded time from its seed corpus; a finding fails the run.
stage "fuzzing in build-fuzz/"
tests/fuzz/run-all.sh
stage "done, every stage passed"
