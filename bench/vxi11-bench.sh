#!/usr/bin/env bash
# Round trips per second on the loopback through dmm-station, in one run: *IDN? (device_write
# and device_read) from a client over our codec (bench/vxi11_bench.cpp), the null procedure to
# the same server, and pyvisa-py's query('*IDN?'). Goals: a *IDN? costs at most 2.5 null calls,
# and the client is at least 10 times pyvisa-py. pyvisa-py always asks the portmapper: as
# root the run goes into a network namespace of its own with dmm-station's --portmapper;
# otherwise pyvisa-py is measured only where a running rpcbind takes the registration.
#   bench/vxi11-bench.sh [BUILD_DIR] [SECONDS, default 5]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
seconds=${2:-5}
if [ "$(id -u)" = 0 ] && [ "${DMM_BENCH_IN_NAMESPACE:-}" != yes ]; then
  DMM_BENCH_IN_NAMESPACE=yes exec unshare -n "$0" "$build" "$seconds"
fi
options=()
if [ "${DMM_BENCH_IN_NAMESPACE:-}" = yes ]; then
  ip link set lo up
  options=(--portmapper)
fi
work=$(mktemp -d)
"$build/dmm-station" "${options[@]}" "$here/vxi11_station.yaml" >"$work/station.out" 2>&1 &
station=$!
trap 'kill -TERM $station 2>/dev/null; wait $station; rm -rf "$work"' EXIT
for _ in $(seq 100); do grep -q '^dmm-station: ' "$work/station.out" && break; sleep 0.1; done
ready=$(head -n 1 "$work/station.out")
port=$(sed -n 's/^dmm-station: 127\.0\.0\.1:\([0-9]*\),.*/\1/p' <<<"$ready")
[ -n "$port" ] || { echo "vxi11-bench: dmm-station did not start: $ready" >&2; exit 1; }

"$build/vxi11_bench" "$port" "$seconds" >"$work/client"
null=$(sed -n 's/^null //p' "$work/client")
idn=$(sed -n 's/^idn //p' "$work/client")
loopback=$(sed -n 's/^loopback //p' "$work/client")
pyvisa=0
if grep -q 'portmapper yes' <<<"$ready"; then
  pyvisa=$(/usr/bin/python3 - "$seconds" <<'PY'
import sys, time
import pyvisa
rm = pyvisa.ResourceManager("@py")
dmm = rm.open_resource("TCPIP0::127.0.0.1::inst0::INSTR")
dmm.query("*IDN?")
best, seconds = 0.0, float(sys.argv[1])
for _ in range(5):
    n, start = 0, time.perf_counter()
    while time.perf_counter() - start < seconds / 5:
        dmm.query("*IDN?")
        n += 1
    best = max(best, n / (time.perf_counter() - start))
print("%.0f" % best)
PY
)
fi
LC_ALL=C awk -v null="$null" -v idn="$idn" -v py="$pyvisa" -v loopback="$loopback" 'BEGIN {
  printf "bare TCP on loopback:  %8.0f round trips/s (the floor of any call)\n", loopback
  printf "null procedure:        %8.0f round trips/s\n", null
  printf "*IDN? (write + read):  %8.0f round trips/s\n", idn
  cost = null / idn
  printf "a *IDN? costs %.2f null calls (goal: at most 2.50) %s\n", cost, (cost <= 2.5 ? "ok" : "MISSED")
  if (py > 0) {
    printf "pyvisa-py query:       %8.0f round trips/s\n", py
    printf "the client is %.1f times pyvisa-py (goal: at least 10) %s\n", idn / py, ((idn / py) >= 10 ? "ok" : "MISSED")
  } else {
    print "pyvisa-py: not measured (no portmapper: run as root, or with rpcbind running)"
  }
}'
