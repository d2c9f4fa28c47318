#!/usr/bin/env bash
# Builds the panel-state loader's fuzz target with clang in build-fuzz/ and runs it for a
# bounded time: fuzz-state.sh [seconds, default 60] [more libFuzzer options...]
set -euo pipefail
cd "$(dirname "$0")/../../.."
seconds="${1:-60}"
shift || true
build=build-fuzz

if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DDMM_SANITIZE=ON -DDMM_FUZZ=ON -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
fi
cmake --build "$build" --target fuzz_state_load -j8

# The corpus grows in the build folder, starting from the seed records kept here.
corpus="$build/fuzz-state-corpus"
mkdir -p "$corpus"
cp -n tests/state/fuzz/seeds/* "$corpus"/
# Qt keeps some allocations for the life of the process: leaks are not what is looked for.
export ASAN_OPTIONS="detect_leaks=0:${ASAN_OPTIONS:-}"
export QT_QPA_PLATFORM=offscreen
exec "$build/fuzz_state_load" -max_total_time="$seconds" -max_len=256 -artifact_prefix="$build/" \
  "$@" "$corpus"
