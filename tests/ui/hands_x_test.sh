#!/usr/bin/env bash
# The operator's hands on a real X server without a window manager (a kiosk station):
# every panel bears the package's icon and class, the keyboard still reaches the panels
# after a dialog panel or a popup goes away, Return chooses in the selection panel, a reading
# that stalls shows the busy cursor on the panel until the program comes back and its popup
# centres on the panel where it was moved meanwhile, what was pending when the program set
# the busy cursor for the self-test is on the screen while the self-test stalls, and in a
# cyclic run started from the menu by the mouse the focus mark stays on its control and the
# busy cursor stays until the run ends; without a session bus, the help viewer is started
# with the environment the panel was, and no bus is started that outlives the panel.
# Usage: hands_x_test.sh DMM X_PROBE   (exit 77: skipped, Xvfb, xdotool or xprop missing)
set -uo pipefail
dmm=$1 probe=$2
for program in "$dmm" "$probe"; do [ -x "$program" ] || { echo "FAIL: $program is missing"; exit 1; }; done
for tool in Xvfb xdotool xprop; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
. "$(dirname "$0")/../support/scratch.sh"
# In the sanitizer build: without a session bus (a kiosk X session), Qt's accessibility
# bridge leaves allocations of libdbus and Qt's D-Bus module behind at the end, which are not
# the program's. The screen-reader test runs the same panels with a bus and leak checks on.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

. "$(dirname "$0")/../support/xvfb.sh"
start_xvfb
# A kiosk session has no session bus: none named, none in the run-time folder.
unset DBUS_SESSION_BUS_ADDRESS
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# The help viewer found first on PATH, a stand-in that writes down its environment.
mkdir "$work/viewers"
printf '#!/bin/sh\nenv >"%s/viewer.part" && mv "%s/viewer.part" "%s/viewer.env"\n' "$work" "$work" "$work" >"$work/viewers/xchm"
chmod +x "$work/viewers/xchm"

. "$(dirname "$0")/../support/x_steps.sh"

# The first multimeter listed never answers a reading: each READ? waits the 2 s timeout.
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
  - descriptor: VXI0::40::INSTR
    slot: 5
    mainframe_la: 0
    la: 40
    model_code: 579
    device: dmm
YAML
# The pointer stays off the panels, where X would send the keys of a lost focus anyway.
xdotool mousemove 1020 760
PATH="$work/viewers:$PATH" DMM_STATION="$work/station.yaml" LC_ALL=C.UTF-8 "$dmm" >"$work/dmm.log" 2>&1 &
dmm_pid=$!
pids+=($dmm_pid)
main='^Мультиметр VK-9\|536$'

# Every panel bears the package's icon and the class its desktop entry names (StartupWMClass).
class_is() { xprop -id "$1" WM_CLASS | grep -q '"dmm-panel"$'; }
has_icon() { xprop -id "$1" _NET_WM_ICON | grep -q 'Icon (64 x 64)'; }
branded() {
  local window
  window=$(xdotool getwindowfocus)
  within "$1 has the class $(xprop -id "$window" WM_CLASS)" class_is "$window"
  within "$1 bears no icon of 64 x 64" has_icon "$window"
}
desktop_class=$(sed -n 's/^StartupWMClass=//p' "$(dirname "$0")/../../data/dmm-panel.desktop")
[ "$desktop_class" = dmm-panel ] || fail "the desktop entry names the class \"$desktop_class\""

focus_on '^Выбор инструмента\|' "the selection panel at the start"
branded "the selection panel"
xdotool key Return
focus_on "$main" "Return in the selection panel, nothing focused, then the panel hidden"
branded "the main panel"

xdotool key F10 Left Down Return
focus_on '^О программе' "the menu Справка, О программе"
xdotool key Escape
focus_on "$main" "the version panel closed with Esc"

# The help viewer, started from Справка, О панели, gets the panel's own environment: the
# address that keeps the panel's libdbus from starting a bus would keep it off every bus.
xdotool key F10 Left Return
within "Справка, О панели starts no help viewer" test -s "$work/viewer.env"
! grep -q '^DBUS_SESSION_BUS_ADDRESS=' "$work/viewer.env" ||
  fail "the help viewer was started with $(grep '^DBUS_SESSION_BUS_ADDRESS=' "$work/viewer.env")"
focus_on "$main" "the main panel after the help viewer started"

# START is the eighth control in the tab order. The pointer over the panel shows its cursor.
xdotool mousemove 300 300
idle=$("$probe" cursor)
xdotool key Tab Tab Tab Tab Tab Tab Tab Tab space
# The reading stalls for the 2 s timeout, the busy cursor shows after 0.3 s of it.
within "during a stalled reading the cursor is not the busy one" differs "$idle" "$probe" cursor
# The panel moved meanwhile: the popup centres on where it is now.
panel=$(xdotool getwindowfocus)
xdotool windowmove "$panel" 300 200
focus_on '^Мультиметр VK-9\|' "the driver's popup after the stall" not-main
read -r px py <<<"$(centre "$panel")"
read -r ox oy <<<"$(centre "$(xdotool getwindowfocus)")"
# (Qt places it a little above the centre, by the frame it expects a window manager to add.)
((px - ox < 60 && ox - px < 60 && py - oy < 60 && oy - py < 60)) ||
  fail "the popup centres on $ox,$oy, the panel moved to centre on $px,$py"
within "with the popup up the cursor is still busy" is "$idle" "$probe" cursor
xdotool key Return
focus_on "$main" "the popup closed with Return"

xdotool key ctrl+w
if within "Ctrl+W did not end the program" ended "$dmm_pid"; then
  wait "$dmm_pid"
  status=$?
  [ "$status" = 0 ] || fail "the program ended with status $status"
fi
# The self-test sets the busy cursor before its call, which here waits the self-test's 30 s:
# the focus mark that the click on "Cамоконтроль" gave it, and its label, are drawn all the same.
cat >"$work/station.yaml" <<'YAML'
resources:
  - descriptor: VXI0::40::INSTR
    slot: 5
    mainframe_la: 0
    la: 40
    model_code: 579
    device: dmm
    faults:
      - {command: "*TST?", kind: stall, from: 1, times: forever}
YAML
DMM_STATION="$work/station.yaml" LC_ALL=C.UTF-8 "$dmm" >>"$work/dmm.log" 2>&1 &
dmm_pid=$!
pids+=($dmm_pid)
focus_on '^Мультиметр HP E1412A\|536$' "the main panel of the one multimeter"
window=$(xdotool getwindowfocus)
eval "$(xdotool getwindowgeometry --shell "$window")"
# SELFTEST stands at 441, 217 (84 x 21) of the panel's inside, which is the window's bottom 479 rows.
x=$((X + 441)) y=$((Y + HEIGHT - 479 + 217))
mark="$((x - 5)) $((y - 5)) 94 31"
label="$((x + 8)) $((y + 4)) 68 13"
before=$("$probe" pixels $mark)
label_before=$("$probe" pixels $label)
xdotool mousemove $((x + 42)) $((y + 10)) click 1
within "during the stalled self-test its button shows no focus mark" differs "$before" "$probe" pixels $mark
# The label "ждите..." that the program writes under the busy cursor is on the screen too.
within "during the stalled self-test its button still reads Cамоконтроль" differs "$label_before" "$probe" pixels $label
kill "$dmm_pid"
wait "$dmm_pid" 2>/dev/null

# A cyclic run on the HP E1412A (0.4 s a reading) started by a click on Выполнить, Запуск: the
# focus mark stays on RANGE, which has the focus, and the busy cursor, once shown, stays until
# the run ends.
cat >"$work/station.yaml" <<'YAML'
resources:
  - descriptor: VXI0::40::INSTR
    slot: 5
    mainframe_la: 0
    la: 40
    model_code: 579
    device: dmm
YAML
DMM_STATION="$work/station.yaml" LC_ALL=C.UTF-8 "$dmm" >>"$work/dmm.log" 2>&1 &
dmm_pid=$!
pids+=($dmm_pid)
focus_on '^Мультиметр HP E1412A\|536$' "the main panel for the cyclic run"
window=$(xdotool getwindowfocus)
eval "$(xdotool getwindowgeometry --shell "$window")"
top=$((Y + HEIGHT - 479))  # the panel's inside below the menu bar
range="$((X + 137 - 5)) $((top + 369 - 5)) 90 29"
result="$((X + 32)) $((top + 147)) 200 35"
start="$((X + 442)) $((top + 380)) 84 21"
menu="$((X + 160)) $((Y + 22)) 100 14"  # where Выполнить's first item, Запуск, opens
closed=$("$probe" pixels $menu)
submenu="$((X + 380)) $((Y + 134)) 80 14"  # where Режим запуска измерения... opens Циклический
no_submenu=$("$probe" pixels $submenu)
xdotool mousemove $((X + 170)) $((Y + 9)) click 1
within "a click on Выполнить opens no menu" differs "$closed" "$probe" pixels $menu
xdotool mousemove $((X + 239)) $((Y + 119))
within "Режим запуска измерения... opens no submenu" differs "$no_submenu" "$probe" pixels $submenu
xdotool mousemove $((X + 419)) $((Y + 141)) click 1
within "Циклический leaves the menu open" is "$closed" "$probe" pixels $menu
unmarked=$("$probe" pixels $range)
xdotool key Tab
within "Tab gives RANGE no focus mark" differs "$unmarked" "$probe" pixels $range
marked=$("$probe" pixels $range)
xdotool mousemove $((X + 170)) $((Y + 9)) click 1
within "a click on Выполнить opens no menu" differs "$closed" "$probe" pixels $menu
idle_start=$("$probe" pixels $start)
xdotool mousemove $((X + 179)) $((Y + 29)) click 1
within "Запуск in the menu starts no run" differs "$idle_start" "$probe" pixels $start
xdotool mousemove $((X + 130)) $((top + 250))
within "the busy cursor does not show during the cyclic run" differs "$idle" "$probe" cursor
# Three readings while the run goes on, each 0.4 s, the cursor and the mark looked at between
# (the busy cursor may be animated: it is the arrow it must not be).
readings=0 shown=$("$probe" pixels $result) end=$((SECONDS + deadline))
while [ $readings -lt 3 ] && [ $SECONDS -lt $end ]; do
  now=$("$probe" cursor)
  [ "$now" != "$idle" ] || { fail "the busy cursor went during the cyclic run"; break; }
  [ "$("$probe" pixels $range)" = "$marked" ] || { fail "the focus mark left RANGE during the run"; break; }
  seen=$("$probe" pixels $result)
  [ "$seen" = "$shown" ] || readings=$((readings + 1)) shown=$seen
done
[ $readings = 3 ] || [ "$failures" != 0 ] || fail "the cyclic run shows no three readings"
xdotool mousemove $((X + 170)) $((Y + 9)) click 1
within "a click on Выполнить opens no menu during the run" differs "$closed" "$probe" pixels $menu
xdotool mousemove $((X + 179)) $((Y + 51)) click 1
within "Останов in the menu ends no run" is "$idle_start" "$probe" pixels $start
xdotool mousemove $((X + 130)) $((top + 250))
within "the cursor is still busy after the run" is "$idle" "$probe" cursor
kill "$dmm_pid"
wait "$dmm_pid"

# No session bus outlives the panels: libdbus would start one for Qt's accessibility bridge
# (dbus-launch, of dbus-x11, and its dbus-daemon), which stays as long as the display.
for p in /proc/[0-9]*; do
  case $(cat "$p/comm" 2>/dev/null) in
    dbus-launch | dbus-daemon)
      tr '\0' '\n' <"$p/environ" 2>/dev/null | grep -qx "DISPLAY=$DISPLAY" &&
        fail "$(cat "$p/comm") (process ${p#/proc/}), started on the panel's display, outlives the panel" ;;
  esac
done

if [ "$failures" != 0 ]; then
  echo "--- the program's output:"; cat "$work/dmm.log"
  exit 1
fi
echo "all checks passed"
