#!/usr/bin/env bash
# Readings per second of `dmm-read --count N --output FILE` against the bare driver loop
# (bench/reader_bare_loop.cpp), both timed as whole processes on the same simulated
# station, at reading times of 0 and 1 ms. Each pair runs ROUNDS times (ROUNDS_1MS at
# 1 ms, where one run takes 100 s), alternating; the best run of each is compared, as the
# one least disturbed by the rest of the machine, and the medians are shown beside.
# Prints one line per reading time and fails when dmm-read falls below 0.95 of the loop
# at 0 ms or 0.99 at 1 ms.
#   bench/reader-bench.sh [BUILD_DIR]   (environment: COUNT_0MS, COUNT_1MS, ROUNDS, ROUNDS_1MS)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
count_0ms=${COUNT_0MS:-100000}
count_1ms=${COUNT_1MS:-100000}
rounds_0ms=${ROUNDS:-9}
rounds_1ms=${ROUNDS_1MS:-1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DMM_VISA_LIBRARY DMM_VISA_TRACE

now() { date +%s%N; }

# Prints the readings per second of one whole run of the command.
rate() {
  local count=$1; shift
  local start end
  start=$(now)
  "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
  end=$(now)
  echo "$count $start $end" | awk '{ printf "%.1f\n", $1 / (($3 - $2) / 1e9) }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
best() { sort -n | tail -1; }

status=0
printf '%-6s %8s %6s %12s %12s %7s %5s   %s\n' time readings rounds "loop /s" "dmm-read /s" ratio bar \
  "medians: loop, dmm-read, ratio"
for row in "0ms $count_0ms 0.95 $rounds_0ms" "1ms $count_1ms 0.99 $rounds_1ms"; do
  read -r time count bar rounds <<<"$row"
  export DMM_STATION="$here/reader_station_$time.yaml"
  : >"$work/bare"
  : >"$work/reader"
  for ((i = 0; i < rounds; i++)); do
    rate "$count" "$build/reader_bare_loop" VXI0::1::INSTR "$count" >>"$work/bare"
    rm -f "$work/out.csv"
    rate "$count" "$build/dmm-read" --count "$count" --output "$work/out.csv" >>"$work/reader"
    lines=$(($(wc -l <"$work/out.csv") - 1))
    [ "$lines" = "$count" ] || { echo "dmm-read wrote $lines lines, not $count" >&2; exit 1; }
  done
  bare=$(best <"$work/bare")
  reader=$(best <"$work/reader")
  ratio=$(awk -v r="$reader" -v b="$bare" 'BEGIN { printf "%.3f", r / b }')
  bare_median=$(median <"$work/bare")
  reader_median=$(median <"$work/reader")
  median_ratio=$(awk -v r="$reader_median" -v b="$bare_median" 'BEGIN { printf "%.3f", r / b }')
  printf '%-6s %8s %6s %12s %12s %7s %5s   %s %s %s\n' "$time" "$count" "$rounds" "$bare" "$reader" \
    "$ratio" "$bar" "$bare_median" "$reader_median" "$median_ratio"
  awk -v r="$ratio" -v b="$bar" 'BEGIN { exit !(r >= b) }' || status=1
done
exit $status
