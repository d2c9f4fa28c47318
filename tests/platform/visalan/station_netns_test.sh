#!/usr/bin/env bash
# The LAN library against dmm-station in a network namespace of the test's own, with the
# station's portmapper on port 111 there: station_client.py's checks and its comparison with
# pyvisa-py, dmm-read's list and readings, the panel's discovery and opening (the scripted
# program, when given), and a station without a portmapper reached through ,PORT and through
# a portmapper whose reply lacks the last-fragment bit.
#   station_netns_test.sh DMM_STATION DMM_READ LIBVISALAN STATION_YAML CLIENT_PY [DMM_SCRIPTED]
set -u
station=$1 reader=$2 library=$3 yaml=$4 client=$5 scripted=${6:-}
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: making a network namespace (unshare -n) needs root"
  exit 77
fi
if [ -z "${DMM_LAN_NETNS:-}" ]; then
  unshare -n true 2>/dev/null || { echo "skipped: cannot make a network namespace (unshare -n)"; exit 77; }
  DMM_LAN_NETNS=1 exec unshare -n "$0" "$@"
fi
ip link set lo up || { echo "skipped: no loopback in the namespace"; exit 77; }
[ -x /usr/bin/python3 ] && /usr/bin/python3 -c 'import pyvisa, pyvisa_py' 2>/dev/null ||
  { echo "skipped: /usr/bin/python3 with pyvisa and pyvisa-py is absent"; exit 77; }

dir=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

# Starts dmm-station with the options given and sets $port and $pid once it is ready.
start_station() {
  local out=$dir/station-$#.out
  env -u DMM_VXI11 "$station" "$@" "$yaml" >"$out" 2>&1 &
  pid=$!
  pids+=("$pid")
  for _ in $(seq 100); do
    port=$(sed -n 's/^dmm-station: 127\.0\.0\.1:\([0-9]*\),.*/\1/p' "$out")
    [ -n "$port" ] && return 0
    kill -0 "$pid" 2>/dev/null || fail "dmm-station ended: $(cat "$out")"
    sleep 0.1
  done
  fail "dmm-station did not say it was ready: $(cat "$out")"
}

# A station without a portmapper, through the ,PORT form, and through a portmapper whose
# reply lacks the last-fragment bit.
start_station
list=$(DMM_VXI11="TCPIP0::127.0.0.1,$port::gpib0,9::INSTR" timeout 60 "$reader" --list) ||
  fail "dmm-read --list through ,$port: $list"
listed=$(printf 'GPIB-VXI0::24::INSTR\nGPIB-VXI0::32::INSTR')
[ "$(echo "$list" | tail -n +2 | cut -f1)" = "$listed" ] || fail "through ,$port: $list"
/usr/bin/python3 "$(dirname "$client")/lax_portmapper.py" "$port" >"$dir/pm.out" 2>&1 &
lax=$!
pids+=("$lax")
for _ in $(seq 100); do grep -q ready "$dir/pm.out" && break; sleep 0.1; done
list=$(DMM_VXI11='TCPIP0::127.0.0.1::gpib0,9::INSTR' timeout 60 "$reader" --list) ||
  fail "dmm-read --list through the lax portmapper: $list"
[ "$(echo "$list" | tail -n +2 | cut -f1)" = "$listed" ] || fail "through the lax portmapper: $list"
kill "$lax"
{ wait "$lax"; } 2>/dev/null

start_station --portmapper
mapped_pid=$pid
export DMM_VXI11='TCPIP0::127.0.0.1::gpib0,9::INSTR'

# dmm-read lists the station's multimeters and reads through the driver.
list=$(timeout 60 "$reader" --list) || fail "dmm-read --list: $list"
expected=$(printf 'GPIB-VXI0::24::INSTR\t3\t0\t24\t579\nGPIB-VXI0::32::INSTR\t4\t0\t32\t324')
[ "$(echo "$list" | tail -n +2 | cut -f1-5)" = "$expected" ] || fail "dmm-read --list gave: $list"
readings=$(timeout 60 "$reader" GPIB-VXI0::24::INSTR --count 3 2>"$dir/read.err") || fail "dmm-read: $(cat "$dir/read.err")"
[ "$(echo "$readings" | grep -c ',1.234567,V,')" -eq 3 ] || fail "dmm-read read: $readings"

# The panel's discovery and opening of the second multimeter, traced.
if [ -n "$scripted" ]; then
  DMM_VISA_TRACE=$dir/panel.log QT_QPA_PLATFORM=offscreen timeout 60 "$scripted" >"$dir/panel.out" 2>&1 ||
    fail "the panel on the LAN: $(cat "$dir/panel.out")"
  grep -q 'chosen: GPIB-VXI0::32::INSTR, model 324' "$dir/panel.out" || fail "the panel chose: $(cat "$dir/panel.out")"
  grep -q ' viOpen rm=0x[0-9A-F]* name="GPIB-VXI0::32::INSTR" mode=0 ' "$dir/panel.log" || fail "no trace of the open"
fi

# The library's own checks, with pyvisa-py beside it; the station is killed at the end.
/usr/bin/python3 "$client" "$library" "$mapped_pid" || fail "station_client.py"
{ wait "$mapped_pid"; } 2>/dev/null
echo "the LAN library works against dmm-station"
