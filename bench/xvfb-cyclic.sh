#!/usr/bin/env bash
# The panel as the operator gets it, on an X server (Xvfb with openbox), measured side by
# side with its yardsticks in one run:
#   1. cyclic_bench: the program's loop with the panels shown against the bare driver loop;
#   2. build/dmm itself in a cyclic run, worked through its menu with xdotool, against
#      bare_loop (the same four driver calls per reading, no UI), at reading times 0, 1 ms
#      and 20 ms: readings/s, ratio, microseconds added per reading, frames drawn per second
#      (at 1 and 20 ms bare_loop runs in the same seconds as the panel);
#   3. build/dmm idle: CPU time as a share of one core;
#   4. start-up to the main panel, in demo mode (its question answered at once) and with
#      one instrument, against bare_window (a bare Qt program of the same widgets), by
#      bench/startup-ratio.sh;
#   5. the cost of a frame: toolkit_bench's frames of a changed indicator, each
#      alternating with the same loop pass without a frame, back to back and after a 20 ms
#      pause: the median frame less the median pass.
# Medians of PAIRS pairs; SECTIONS="4 5" runs only those; BUILD=dir times another build tree.
# Usage: bench/xvfb-cyclic.sh [DISPLAY_NUMBER]   (default 99)
# Needs the tree built (scripts/setup.sh), Xvfb, openbox, xdotool and python3.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-$PWD/build}  # another build tree, to compare two versions
number=${1:-99}
export DISPLAY=:$number
PAIRS=${PAIRS:-7}
SECONDS_EACH=${SECONDS_EACH:-2}

for tool in Xvfb openbox xdotool python3; do
  command -v "$tool" >/dev/null || { echo "xvfb-cyclic: $tool is not installed" >&2; exit 1; }
done
for f in dmm cyclic_bench toolkit_bench bare_loop bare_window first_window librun_counter.so; do
  [ -e "$build/$f" ] || { echo "xvfb-cyclic: $build/$f is missing; run scripts/setup.sh" >&2; exit 1; }
done

work=$(mktemp -d)
pids=()  # the X server and the window manager
dmm=     # build/dmm while it runs
cleanup() {
  [ -z "$dmm" ] || kill "$dmm" 2>/dev/null || true
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 0.5

# A station of one multimeter (opened at start without the selection panel), with noise,
# so that every reading changes RESULT; or, for the demo mode, none.
station() {  # reading time in seconds, file
  cat >"$2" <<EOF
resources:
  - descriptor: VXI0::1::INSTR
    slot: 1
    mainframe_la: 0
    la: 1
    model_code: 324
    device: dmm
    noise: 0.001
    reading_time: $1
EOF
}
cat >"$work/none.yaml" <<EOF
resources:
  - descriptor: VXI0::0::INSTR
    slot: 0
    mainframe_la: 0
    la: 0
    model_code: 0x0FFC
EOF

want() { [[ " ${SECTIONS:-1 2 3 4 5} " == *" $1 "* ]]; }  # the sections to run
median() { python3 -c 'import statistics,sys; print(statistics.median(float(x) for x in sys.argv[1:]))' "$@"; }
now() { date +%s.%N; }
counts() { od -An -tu8 -w24 "$1" | awk '{print $1, $2, $3}'; }  # readings frames last-reading-ns

# Starts build/dmm with the counter preloaded and waits for its main window.
start_dmm() {  # station file, counter file
  RUN_COUNTER_FILE=$2 LD_PRELOAD=$build/librun_counter.so DMM_STATION=$1 "$build/dmm" \
    >"$work/dmm.log" 2>&1 &
  dmm=$!
  window=$(timeout 10 xdotool search --sync --onlyvisible --name 'Мультиметр' | head -1)
  [ -n "$window" ] || { echo "xvfb-cyclic: the main panel did not appear" >&2; exit 1; }
  sleep 0.3
}

# The operator's way to a cyclic run: Выполнить... > Режим запуска > Циклический, then
# Выполнить... > Запуск. The first menu is opened with the mouse, the rest with the keys.
start_cyclic_run() {
  xdotool mousemove --window "$window" 25 10 click 1; sleep 0.3
  xdotool key Right Right; sleep 0.2
  xdotool key Down Down Down Down Right; sleep 0.3
  xdotool key Down Return; sleep 0.3
  xdotool mousemove --window "$window" 25 10 click 1; sleep 0.3
  xdotool key Right Right; sleep 0.2
  xdotool key Return
  xdotool mousemove --window "$window" 300 200  # away from the menu bar
  sleep 0.5
}

stop_dmm() {
  kill "$dmm" 2>/dev/null || true
  wait "$dmm" 2>/dev/null || true
  dmm=
}

if want 1; then
echo "== 1. cyclic_bench on $DISPLAY (the program's loop, panels shown, against the bare loop)"
"$build/cyclic_bench" --benchmark_counters_tabular=true 2>/dev/null | sed -n '/^Benchmark\|^---\|^Cyclic/p'

fi

if want 2; then
echo
echo "== 2. build/dmm in a cyclic run against bare_loop, medians of $PAIRS pairs of ${SECONDS_EACH} s"
printf '%-13s %12s %12s %7s %10s %9s\n' "reading time" "bare/s" "panel/s" "ratio" "µs added" "frames/s"
bare() { DMM_STATION=$work/station.yaml "$build/bare_loop" panel VXI0::1::INSTR "$SECONDS_EACH"; }  # prints readings/s
for rt in ${READING_TIMES:-0 0.001 0.020}; do
  station "$rt" "$work/station.yaml"
  bare=() panel=() ratio=() added=() fps=()
  for _ in $(seq "$PAIRS"); do
    start_dmm "$work/station.yaml" "$work/counts"
    start_cyclic_run
    # A loop that waits on its readings runs beside the panel, in the same seconds, so that
    # the machine's load falls on both alike; one that keeps a core busy runs after it.
    read -r r0 f0 n0 < <(counts "$work/counts"); t0=$(now)
    if [ "$rt" = 0 ]; then sleep "$SECONDS_EACH"; else b=$(bare); fi
    read -r r1 f1 n1 < <(counts "$work/counts"); t1=$(now)
    stop_dmm
    [ "$rt" != 0 ] || b=$(bare)
    [ "$r1" -gt "$r0" ] || { echo "xvfb-cyclic: the cyclic run did not start" >&2; exit 1; }
    # The panel's rate from the start of its first reading counted to that of its last.
    read -r p rat add fr < <(python3 -c "
b=$b; p=($r1-$r0)/(($n1-$n0)/1e9)
print(p, p/b, (1/p-1/b)*1e6, ($f1-$f0)/($t1-$t0))")
    bare+=("$b") panel+=("$p") ratio+=("$rat") added+=("$add") fps+=("$fr")
    [ -z "${VERBOSE:-}" ] || echo "  pair: bare $b panel $p ratio $rat" >&2
  done
  # Bash reads and writes printf's numbers in the locale; these are written with points.
  LC_ALL=C printf '%-13s %12.0f %12.0f %7.3f %10.1f %9.1f\n' "${rt}s" "$(median "${bare[@]}")" \
    "$(median "${panel[@]}")" "$(median "${ratio[@]}")" "$(median "${added[@]}")" "$(median "${fps[@]}")"
done

fi

if want 3; then
echo
echo "== 3. build/dmm idle with an instrument, 10 s"
station 0.020 "$work/station.yaml"
start_dmm "$work/station.yaml" "$work/counts"
sleep 1
ticks() { awk '{print $14 + $15}' "/proc/$dmm/stat"; }
c0=$(ticks); t0=$(now)
sleep 10
c1=$(ticks); t1=$(now)
stop_dmm
python3 -c "print('CPU %.2f %% of a core' % (($c1-$c0)/$(getconf CLK_TCK)/($t1-$t0)*100))"

fi

if want 4; then
echo
echo "== 4. start-up to the main panel, medians of $((PAIRS * 2 + 1)) runs each, as ratios to the bare window"
station 0.020 "$work/station.yaml"
for mode in demo instrument; do
  file=$work/none.yaml
  [ $mode = demo ] || file=$work/station.yaml
  ratio=$(BUILD=$build bench/startup-ratio.sh "$file" $((PAIRS * 2 + 1)) 2>"$work/startup.txt")
  printf '%-11s %s x  (%s)\n' "$mode" "$ratio" "$(cat "$work/startup.txt")"
done

fi

if want 5; then
echo
echo "== 5. the cost of a frame on $DISPLAY, µs: the median frame's loop pass less the median same pass without one, alternating"
QT_QPA_PLATFORM=xcb "$build/toolkit_bench" --benchmark_filter='Frame/(0|20000)' --benchmark_format=csv 2>/dev/null |
  python3 -c '
import csv, sys
rows = {r["name"]: float(r["frame_us"]) for r in csv.DictReader(l for l in sys.stdin if l.startswith(("name", "\"")))}
print("%-18s %12s %16s" % ("indicator", "back to back", "after 20 ms"))
for name in ("ResultFrame", "ShortResultFrame", "AddressFrame", "UnitsFrame", "LedFrame", "StartFrame"):
    hot = rows[name + "/0/manual_time"]
    cold = rows[name + "/20000/iterations:100/manual_time"]
    print("%-18s %12.1f %16.1f" % (name[:-5], hot, cold))'
fi
