#!/usr/bin/env bash
# Builds every fuzz target with clang in build-fuzz/ and runs each from its seed corpus in
# the repository for a bounded time; any finding (crash, sanitizer report, timeout, leak)
# fails the run. run-all.sh [seconds per target, default 20] [more libFuzzer options...]
# FUZZ_JOBS targets run at once (default 3); FUZZ_TARGETS picks some by name.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds="${1:-20}"
shift || true
build=build-fuzz
jobs="${FUZZ_JOBS:-3}"

# Target, longest input, seed corpus (folders or files of the repository).
table=(
  "fuzz_vxm_replies 4096 tests/platform/vxm/fuzz/seeds"
  "fuzz_descriptors 300 tests/instrument/fuzz/seeds"
  "fuzz_station_file 4096 tests/platform/visasim/fuzz/seeds/station platform/visasim/station-example.yaml tests/platform/vxm/station.yaml"
  "fuzz_messages 4096 tests/platform/visasim/fuzz/seeds/messages"
  "fuzz_cp1251 1024 tests/ui/fuzz/seeds"
  "fuzz_state_load 256 tests/state/fuzz/seeds"
  "fuzz_vxi11_requests 2048 tests/platform/station/fuzz/seeds"
  "fuzz_lan_replies 65536 tests/platform/visalan/fuzz/seeds"
)

if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DDMM_SANITIZE=ON -DDMM_FUZZ=ON -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
fi
selected=()
for row in "${table[@]}"; do
  read -r target _ <<<"$row"
  if [ -z "${FUZZ_TARGETS:-}" ] || [[ " $FUZZ_TARGETS " == *" $target "* ]]; then selected+=("$row"); fi
done
names=()
for row in "${selected[@]}"; do names+=("${row%% *}"); done
cmake --build "$build" --target "${names[@]}" -j8

out="$build/fuzz-runs"
rm -rf "$out"
mkdir -p "$out"
# The targets' files (TMPDIR: in memory where /dev/shm is writable) and what Qt keeps under
# HOME go into scratch folders of this run, which go when it ends.
scratch=$(mktemp -d "$( [ -w /dev/shm ] && echo /dev/shm || echo "$PWD/$out")/dmm-fuzz-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/home" "$scratch/runtime"
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/.config XDG_CACHE_HOME=$scratch/home/.cache \
  XDG_DATA_HOME=$scratch/home/.local/share XDG_RUNTIME_DIR=$scratch/runtime
run() {
  local target=$1 max_len=$2
  shift 2
  local corpus="$out/$target-corpus"
  mkdir -p "$corpus"
  for seed in "${@:1:$seeds}"; do
    if [ -d "$seed" ]; then cp "$seed"/* "$corpus"/; else cp "$seed" "$corpus"/; fi
  done
  shift "$seeds"
  local env=(TMPDIR="$scratch/$target")
  mkdir "$scratch/$target"
  # Qt keeps some allocations for the life of the process: leaks are not what is looked for there.
  [ "$target" = fuzz_state_load ] && env+=(ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen)
  set +e
  env "${env[@]}" "$build/$target" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$out/$target-" "$@" "$corpus" >"$out/$target.log" 2>&1
  echo $? >"$out/$target.rc"
}
for row in "${selected[@]}"; do
  read -r target max_len rest <<<"$row"
  read -ra seedlist <<<"$rest"
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  seeds=${#seedlist[@]} run "$target" "$max_len" "${seedlist[@]}" "$@" &
done
wait

failed=0
for target in "${names[@]}"; do
  rc=$(cat "$out/$target.rc")
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/$target.log")
  if [ "$rc" -eq 0 ]; then
    echo "$target: ${runs:-?} runs, no finding"
  else
    failed=1
    echo "$target: FINDING (exit $rc), log $out/$target.log:"
    tail -n 40 "$out/$target.log"
    ls "$out/$target"-* 2>/dev/null | grep -v -e '-corpus$' || true
  fi
done
exit "$failed"
