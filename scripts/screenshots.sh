#!/usr/bin/env bash
# Screenshots of the panel for the documentation, taken on a virtual X display with a window
# manager, the program worked by keyboard and mouse as an operator would:
#   docs/si-list.png      the selection panel on the built-in simulated station
#   docs/mp-run.png       the main panel during a cyclic run on the built-in simulated station
#   docs/popup-title.png  a driver error popup titled with the instrument, from a station
#                         whose multimeter fails every reading
# Usage: scripts/screenshots.sh [DISPLAY]   (default :97; needs build/dmm, Xvfb, openbox,
# xdotool, x11-utils and imagemagick)
set -euo pipefail
cd "$(dirname "$0")/.."
display=${1:-:97}
for tool in Xvfb openbox xdotool xwininfo xprop xdpyinfo import; do
  command -v "$tool" >/dev/null || { echo "screenshots: $tool is missing (xvfb, openbox, xdotool, x11-utils, imagemagick)" >&2; exit 1; }
done
[ -x build/dmm ] || { echo "screenshots: build/dmm is missing; run scripts/setup.sh first" >&2; exit 1; }
out=docs
mkdir -p "$out"
work=$(mktemp -d)
pids=()

cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

export DISPLAY=$display
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1

# Waits for a shown window whose title matches, and prints its id.
window() {
  timeout 10 xdotool search --sync --onlyvisible --name "$1" | head -n 1
}

# Saves the screen area of a window with its frame.
shoot() {
  local id=$1 file=$2 x y w h left right top bottom
  read -r x y w h < <(xwininfo -id "$id" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
                                               /Width:/ {w = $NF} /Height:/ {h = $NF} END {print x, y, w, h}')
  IFS=', ' read -r left right top bottom < <(xprop -id "$id" _NET_FRAME_EXTENTS | sed 's/.*= //')
  import -window root -crop "$((w + left + right))x$((h + top + bottom))+$((x - left))+$((y - top))" \
    +repage "$file"
  echo "wrote $file"
}

# Starts the program with the given environment and waits for the main panel.
start() {
  env "$@" build/dmm >"$work/dmm.log" 2>&1 &
  dmm=$!
  pids+=($dmm)
  main=$(window '^Мультиметр')
}

# Ctrl+W presses "Выход".
stop() {
  xdotool windowactivate --sync "$main" key ctrl+w
  timeout 10 tail --pid="$dmm" -f /dev/null
}

# The built-in station offers two multimeters: the first is checked; Tab Tab reaches
# "Выбрать". Then the cyclic start mode from the menu, and START, the eighth control in
# the tab order; a click on the panel's background takes the focus mark off it.
start
select=$(window '^Выбор инструмента')
sleep 0.5
shoot "$select" "$out/si-list.png"
xdotool windowactivate --sync "$select" key Tab Tab Return
sleep 1
xdotool windowactivate --sync "$main"
xdotool key F10 Right Right Up Right Down Return
sleep 0.3
xdotool key Tab Tab Tab Tab Tab Tab Tab Tab space
xdotool mousemove --window "$main" 200 300 click 1
sleep 2
shoot "$main" "$out/mp-run.png"
stop

# One HP E1412A that answers every reading with an error: START brings the popup.
cat >"$work/station.yaml" <<'EOF'
resources:
  - descriptor: VXI0::40::INSTR
    slot: 5
    mainframe_la: 0
    la: 40
    model_code: 579
    device: dmm
    faults:
      - {command: "READ?", kind: error, from: 1, times: forever}
EOF
start DMM_STATION="$work/station.yaml"
xdotool windowactivate --sync "$main" key Tab Tab Tab Tab Tab Tab Tab Tab space
sleep 1
shoot "$main" "$out/popup-title.png"
xdotool key Return
stop
