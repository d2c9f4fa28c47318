#!/usr/bin/env bash
# A popup after a stall under a window manager (openbox): the operator moves the panel while
# a reading stalls, and the driver's popup then centres on the panel where it is now.
# Usage: popup_wm_x_test.sh DMM X_PROBE   (exit 77: skipped, Xvfb, openbox, xdotool or xprop missing)
set -uo pipefail
dmm=$1 probe=$2
for program in "$dmm" "$probe"; do [ -x "$program" ] || { echo "FAIL: $program is missing"; exit 1; }; done
for tool in Xvfb openbox xdotool xprop; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
. "$(dirname "$0")/../support/scratch.sh"
# In the sanitizer build: Qt's accessibility bridge without a session bus leaves allocations
# of libdbus behind at the end, which are not the program's (as in hands_x_test.sh).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

. "$(dirname "$0")/../support/xvfb.sh"
start_xvfb
. "$(dirname "$0")/../support/x_steps.sh"
main='^Мультиметр VK-9\|536$'

openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm=$!
pids+=($wm)
dmm_pid=$wm  # the steps stop waiting when the process they wait on has ended
# The window manager manages the screen once it names its check window on the root window.
managed() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
within "openbox does not manage the screen: $(cat "$work/openbox.log")" managed

# The only multimeter never answers a reading: each READ? waits the 2 s timeout.
cat >"$work/station.yaml" <<'YAML'
resources:
  - descriptor: VXI0::24::INSTR
    slot: 3
    mainframe_la: 0
    la: 24
    model_code: 324
    device: dmm
    faults:
      - {command: "READ?", kind: stall, from: 1, times: forever}
YAML
xdotool mousemove 1020 760
DMM_STATION="$work/station.yaml" LC_ALL=C.UTF-8 "$dmm" >"$work/dmm.log" 2>&1 &
dmm_pid=$!
pids+=($dmm_pid)
focus_on "$main" "the main panel at the start (the only multimeter is opened at once)"
panel=$(xdotool getwindowfocus)

# START is the eighth control in the tab order; the busy cursor shows once the reading stalls.
xdotool mousemove 300 300
idle=$("$probe" cursor)
xdotool key Tab Tab Tab Tab Tab Tab Tab Tab space
within "during a stalled reading the cursor is not the busy one" differs "$idle" "$probe" cursor
# The window manager moves the panel while the program is stalled.
read -r bx by <<<"$(centre "$panel")"
xdotool windowmove "$panel" 450 120
moved() { read -r mx my <<<"$(centre "$panel")"; [ "$mx,$my" != "$bx,$by" ]; }
within "the window manager did not move the panel" moved
focus_on '^Мультиметр VK-9\|' "the driver's popup after the stall" not-main
read -r px py <<<"$(centre "$panel")"
read -r ox oy <<<"$(centre "$(xdotool getwindowfocus)")"
((px - ox < 60 && ox - px < 60 && py - oy < 60 && oy - py < 60)) ||
  fail "the popup centres on $ox,$oy, the panel moved to centre on $px,$py (from $bx,$by)"
xdotool key Return
focus_on "$main" "the popup closed with Return"
kill "$dmm_pid"

if [ "$failures" != 0 ]; then
  echo "--- the program's output:"; cat "$work/dmm.log"
  exit 1
fi
echo "all checks passed"
