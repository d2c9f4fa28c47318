#!/usr/bin/env bash
# Readings per second of `dmm-read --count N --output FILE` against the bare driver loop
# (`bare_loop reader`, bench/bare_loop.cpp), each timed as a whole process on a simulated
# station of its own, at reading times of 0 and 1 ms. In each round the two start together
# and run side by side, in the same seconds, so that the machine's load falls on both
# alike; a round's ratio is dmm-read's rate over the loop's. Prints, per reading time, the
# median rates and the median of the rounds' ratios, and fails when that median falls below
# 0.95 at 0 ms or 0.99 at 1 ms.
#   bench/reader-bench.sh [BUILD_DIR]
#   (environment: COUNT_0MS, COUNT_1MS, ROUNDS, ROUNDS_1MS; TIMES="0ms" runs only that row)
set -euo pipefail
export LC_ALL=C  # the times and rates below are read and written with decimal points
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
count_0ms=${COUNT_0MS:-1000000}
count_1ms=${COUNT_1MS:-100000}
rounds_0ms=${ROUNDS:-9}
rounds_1ms=${ROUNDS_1MS:-1}
times=${TIMES:-0ms 1ms}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DMM_VISA_LIBRARY DMM_VISA_TRACE

# Runs the command and writes the readings per second of the whole process into the file.
timed() {
  local count=$1 into=$2; shift 2
  local start=$EPOCHREALTIME
  "$@" >/dev/null 2>"$into.err" || { cat "$into.err" >&2; return 1; }
  local end=$EPOCHREALTIME
  awk -v n="$count" -v s="$start" -v e="$end" 'BEGIN { printf "%.1f\n", n / (e - s) }' >"$into"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

status=0
printf '%-6s %8s %6s %12s %12s %12s %5s\n' time readings rounds "loop /s" "dmm-read /s" "median ratio" bar
for row in "0ms $count_0ms 0.95 $rounds_0ms" "1ms $count_1ms 0.99 $rounds_1ms"; do
  read -r time count bar rounds <<<"$row"
  case " $times " in *" $time "*) ;; *) continue ;; esac
  export DMM_STATION="$here/reader_station_$time.yaml"
  : >"$work/bare" ; : >"$work/reader" ; : >"$work/ratio"
  for ((i = 0; i < rounds; i++)); do
    rm -f "$work/out.csv"
    timed "$count" "$work/b" "$build/bare_loop" reader VXI0::1::INSTR "$count" &
    bare_pid=$!
    timed "$count" "$work/r" "$build/dmm-read" VXI0::1::INSTR --count "$count" --output "$work/out.csv" &
    reader_pid=$!
    wait "$bare_pid" && wait "$reader_pid" || exit 1
    lines=$(($(wc -l <"$work/out.csv") - 1))
    [ "$lines" = "$count" ] || { echo "dmm-read wrote $lines lines, not $count" >&2; exit 1; }
    b=$(cat "$work/b") r=$(cat "$work/r")
    echo "$b" >>"$work/bare"
    echo "$r" >>"$work/reader"
    awk -v r="$r" -v b="$b" 'BEGIN { printf "%.4f\n", r / b }' >>"$work/ratio"
    [ -z "${VERBOSE:-}" ] || echo "  round $((i + 1)): loop $b dmm-read $r ratio $(tail -1 "$work/ratio")" >&2
  done
  ratio=$(median <"$work/ratio")
  printf '%-6s %8s %6s %12s %12s %12.3f %5s\n' "$time" "$count" "$rounds" "$(median <"$work/bare")" \
    "$(median <"$work/reader")" "$ratio" "$bar"
  awk -v r="$ratio" -v b="$bar" 'BEGIN { exit !(r >= b) }' || status=1
done
exit $status
