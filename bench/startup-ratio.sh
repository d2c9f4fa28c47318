#!/usr/bin/env bash
# Start-up of build/dmm with a station file, to its main panel, as a ratio to the bare Qt
# window of the same widgets (bare_window), in alternating runs on the X display in
# DISPLAY (one with a window manager, as bench/xvfb-cyclic.sh starts). A question before
# the main panel (the demo mode's) is answered at once. Prints the median ratio on stdout,
# the medians in ms on stderr. Usage: bench/startup-ratio.sh STATION_FILE [RUNS]  (RUNS 15)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-$PWD/build}
station=${1:?usage: startup-ratio.sh STATION_FILE [RUNS]}
runs=${2:-15}
[ -n "${DISPLAY:-}" ] || { echo "startup-ratio: no DISPLAY" >&2; exit 1; }
[ -r "$station" ] || { echo "startup-ratio: cannot read $station" >&2; exit 1; }
for f in dmm bare_window first_window; do
  [ -x "$build/$f" ] || { echo "startup-ratio: $build/$f is missing; run scripts/setup.sh" >&2; exit 1; }
done
title='Мультиметр'
bare=() panel=() ratio=()
for _ in $(seq "$runs"); do
  b=$("$build/first_window" --title "$title" "$build/bare_window" 2>/dev/null)
  p=$(DMM_STATION=$station timeout 60 "$build/first_window" --title "$title" --answer "$build/dmm" 2>/dev/null)
  bare+=("$b") panel+=("$p") ratio+=("$(python3 -c "print($p/$b)")")
done
python3 - "${bare[*]}" "${panel[*]}" "${ratio[*]}" <<'PY'
import statistics, sys
bare, panel, ratio = ([float(x) for x in a.split()] for a in sys.argv[1:])
print("bare window %.1f ms, panel %.1f ms" % (statistics.median(bare), statistics.median(panel)), file=sys.stderr)
print("%.3f" % statistics.median(ratio))
PY
