#!/usr/bin/env bash
# Runs screen_reader_test.py on a virtual X server inside a D-Bus session of its own with the
# accessibility bus, as a desktop with a screen reader has them.
# Usage: screen_reader_test.sh DMM   (exit 77: skipped, a part of that setting is not installed)
set -uo pipefail
here=$(dirname "$0")
launcher=/usr/libexec/at-spi-bus-launcher
for need in Xvfb dbus-run-session "$launcher"; do
  command -v "$need" >/dev/null || { echo "skipped: $need is not installed"; exit 77; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "skipped: python3-pyatspi is not installed"; exit 77; }
if [ -z "${DMM_READER_SESSION:-}" ]; then
  exec env DMM_READER_SESSION=1 dbus-run-session -- "$0" "$@"
fi
. "$(dirname "$0")/../support/scratch.sh"
. "$(dirname "$0")/../support/xvfb.sh"
start_xvfb
"$launcher" --launch-immediately >"$work/bus.log" 2>&1 &
pids+=($!)
unset DMM_STATION
LC_ALL=C.UTF-8 /usr/bin/python3 "$here/screen_reader_test.py" "$1"
