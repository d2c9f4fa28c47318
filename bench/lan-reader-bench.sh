#!/usr/bin/env bash
# Readings per second of `dmm-read --count N --output FILE` through the LAN library against
# a bare loop of the same RPCs (bench/lan_bare_loop.cpp), both timed as whole processes
# against one dmm-station on 127.0.0.1 at a reading time of 0. The pair runs ROUNDS times,
# alternating; the best run of each is compared, the medians shown beside. Fails when
# dmm-read falls below 0.9 of the loop.
#   bench/lan-reader-bench.sh [BUILD_DIR]   (environment: COUNT, ROUNDS)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
count=${COUNT:-20000}
rounds=${ROUNDS:-5}
bar=0.9
work=$(mktemp -d)
station_pid=
trap '[ -z "$station_pid" ] || kill "$station_pid" 2>/dev/null; rm -rf "$work"' EXIT
unset DMM_VISA_LIBRARY DMM_VISA_TRACE DMM_STATION DMM_VXI11

"$build/dmm-station" "$here/lan_station_0ms.yaml" >"$work/station.out" 2>&1 &
station_pid=$!
port=
for _ in $(seq 100); do
  port=$(sed -n 's/^dmm-station: 127\.0\.0\.1:\([0-9]*\),.*/\1/p' "$work/station.out")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "dmm-station did not start: $(cat "$work/station.out")" >&2; exit 1; }

now() { date +%s%N; }

# Prints the readings per second of one whole run of the command.
rate() {
  local start end
  start=$(now)
  "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
  end=$(now)
  echo "$count $start $end" | LC_ALL=C awk '{ printf "%.1f\n", $1 / (($3 - $2) / 1e9) }'
}

median() { LC_ALL=C sort -n | LC_ALL=C awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
best() { LC_ALL=C sort -n | tail -1; }

: >"$work/bare"
: >"$work/reader"
for ((i = 0; i < rounds; i++)); do
  rate "$build/lan_bare_loop" "$port" gpib0,9,1 "$count" >>"$work/bare"
  rm -f "$work/out.csv"
  rate env DMM_VXI11="TCPIP0::127.0.0.1,$port::gpib0,9::INSTR" "$build/dmm-read" GPIB-VXI0::8::INSTR \
    --count "$count" --output "$work/out.csv" >>"$work/reader"
  lines=$(($(wc -l <"$work/out.csv") - 1))
  [ "$lines" = "$count" ] || { echo "dmm-read wrote $lines lines, not $count" >&2; exit 1; }
done
bare=$(best <"$work/bare")
reader=$(best <"$work/reader")
ratio=$(LC_ALL=C awk -v r="$reader" -v b="$bare" 'BEGIN { printf "%.3f", r / b }')
median_ratio=$(LC_ALL=C awk -v r="$(median <"$work/reader")" -v b="$(median <"$work/bare")" 'BEGIN { printf "%.3f", r / b }')
printf '%8s %6s %12s %12s %7s %5s   %s\n' readings rounds "loop /s" "dmm-read /s" ratio bar "median ratio"
printf '%8s %6s %12s %12s %7s %5s   %s\n' "$count" "$rounds" "$bare" "$reader" "$ratio" "$bar" "$median_ratio"
LC_ALL=C awk -v r="$ratio" -v b="$bar" 'BEGIN { exit !(r >= b) }'
