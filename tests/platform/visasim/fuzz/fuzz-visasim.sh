#!/usr/bin/env bash
# Builds a fuzz target of the simulator's parsers with clang in build-fuzz-visa/ and runs it for
# a bounded time: fuzz-visasim.sh fuzz_station_file|fuzz_messages [seconds, default 60] [options...]
set -euo pipefail
cd "$(dirname "$0")/../../../.."
target="${1:?fuzz_station_file or fuzz_messages}"
seconds="${2:-60}"
shift 2 || shift || true
build=build-fuzz-visa

if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DDMM_SANITIZE=ON -DDMM_FUZZ=ON -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
fi
cmake --build "$build" --target "$target" -j8

# The corpus grows in the build folder, starting from the station example and the seeds here.
corpus="$build/$target-corpus"
mkdir -p "$corpus"
if [ "$target" = fuzz_station_file ]; then
  cp -n platform/visasim/station-example.yaml tests/platform/visasim/fuzz/seeds/station/* "$corpus"/
else
  cp -n tests/platform/visasim/fuzz/seeds/messages/* "$corpus"/
fi
exec "$build/$target" -max_total_time="$seconds" -max_len=4096 -artifact_prefix="$build/$target-" "$@" "$corpus"
