#!/bin/sh
# pyvisa-py and lxi-tools against dmm-station inside a network namespace of this test's own
# (with a private /run for rpcbind): once through dmm-station's own --portmapper, once
# through Debian's rpcbind. Skipped (77) where the namespace cannot be made.
# network_clients_test.sh DMM-STATION LIBVISASIM STATION.yaml CLIENTS.py
set -u
if [ "$(id -u)" != 0 ]; then
  echo "skipped: a network namespace of the test's own needs root"
  exit 77
fi
if [ "${DMM_IN_NAMESPACE:-}" != yes ]; then
  DMM_IN_NAMESPACE=yes exec unshare -n -m --propagation private "$0" "$@" ||
    { echo "skipped: unshare -n -m is not allowed here"; exit 77; }
fi
station_program=$1 library=$2 station=$3 clients=$4
ip link set lo up || { echo "skipped: no loopback in the namespace"; exit 77; }
mount -t tmpfs tmpfs /run && mkdir -p /run/rpcbind || exit 1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0

# Starts dmm-station with the given options and waits for its ready line.
start_station() {
  "$station_program" "$@" "$station" >"$scratch/station.out" 2>&1 &
  pid=$!
  for _ in $(seq 100); do
    grep -q '^dmm-station: ' "$scratch/station.out" && break
    sleep 0.1
  done
  cat "$scratch/station.out"
  grep -q 'portmapper yes' "$scratch/station.out" || { echo "FAIL: no ready line with the portmapper"; return 1; }
}

stop_station() {
  kill -TERM "$pid"
  wait "$pid"
  rc=$?
  [ $rc -eq 0 ] || { echo "FAIL: dmm-station exited $rc on SIGTERM"; status=1; }
}

check_clients() {
  /usr/bin/python3 "$clients" "$library" "$station" || status=1
  # lxi scpi opens inst0: the first multimeter. The sanitizer's run-time that python needs
  # for a sanitized simulator is no part of lxi.
  answer=$(timeout 20 env -u LD_PRELOAD lxi scpi -a 127.0.0.1 "*IDN?")
  [ "$answer" = "VXM,VK-9,10024,1.0" ] || { echo "FAIL: lxi scpi *IDN? gave '$answer'"; status=1; }
  answer=$(timeout 20 env -u LD_PRELOAD lxi scpi -a 127.0.0.1 "READ?")
  [ "$answer" = "+1.23456700E+00" ] || { echo "FAIL: lxi scpi READ? gave '$answer'"; status=1; }
}

echo "--- through dmm-station --portmapper"
start_station --portmapper && check_clients || status=1
core_port=$(sed -n 's/^dmm-station: 127\.0\.0\.1:\([0-9]*\),.*/\1/p' "$scratch/station.out")
/usr/bin/python3 "$(dirname "$clients")/portmapper_check.py" "$core_port" || status=1
stop_station

echo "--- through rpcbind"
/usr/sbin/rpcbind -f -w &
rpcbind=$!
sleep 0.3
start_station && check_clients || status=1
stop_station
rpcinfo -p 127.0.0.1 | grep -q 395183 && { echo "FAIL: the mapping outlived dmm-station"; status=1; }
kill "$rpcbind"
wait "$rpcbind" 2>/dev/null
exit $status
