#!/usr/bin/env bash
# The Debian package as a station PC gets it: built by scripts/build-deb.sh (or the .deb
# given), clean for lintian, unpacked into a scratch root, and its installed command started
# from another directory on an X server of its own against station.yaml: the panel opens
# the station's one multimeter and takes its title, with no popup.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
deb=${1:-}
[ -n "$deb" ] || deb=$("$repo/scripts/build-deb.sh")

fail() { echo "test-deb: $*" >&2; exit 1; }

lintian --fail-on error "$deb" || fail "lintian reports errors in $deb"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The toolkit's run-time folder, which Qt would otherwise make in /tmp and leave there.
export XDG_RUNTIME_DIR=$scratch/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
root=$scratch/root
dpkg -x "$deb" "$root"

# The layout the program relies on: its libraries and help beside it, reached through the
# command on the PATH.
[ "$(readlink -f "$root/usr/bin/dmm-panel")" = "$root/usr/lib/dmm-panel/dmm" ] || fail "usr/bin/dmm-panel does not lead to the program"
for f in libvxm.so libvisaload.so libvisasim.so libvisalan.so dmm.chm; do
  [ -f "$root/usr/lib/dmm-panel/$f" ] || fail "usr/lib/dmm-panel/$f is missing"
done
desktop=$root/usr/share/applications/dmm-panel.desktop
grep -q '^Name\[ru\]=' "$desktop" || fail "the desktop entry has no Russian name"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "the desktop entry's icon $icon is missing"
[ -f "$root/usr/share/metainfo/dmm-panel.metainfo.xml" ] || fail "the AppStream metainfo is missing"
for var in DMM_STATION DMM_VISA_LIBRARY DMM_VXI11 DMM_VISA_TRACE; do
  zgrep -q "$var" "$root/usr/share/man/man1/dmm-panel.1.gz" || fail "the man page does not document $var"
done
[ -f "$root/usr/share/man/man1/dmm-read.1.gz" ] || fail "the man page of dmm-read is missing"

# The help opens on an installation without recommends: a viewer the help command tries is
# a dependency.
depends=$(dpkg-deb -f "$deb" Depends)
[[ "$depends" == *"xchm | kchmviewer"* ]] || fail "the package does not depend on a help viewer: $depends"

# The example stations, as the README and the man page name them, each naming its own
# installed path in its usage line.
examples=$root/usr/share/doc/dmm-panel/examples
for f in station-example.yaml station-demo.yaml; do
  [ -f "$examples/$f" ] || fail "usr/share/doc/dmm-panel/examples/$f is missing"
  grep -q "DMM_STATION=/usr/share/doc/dmm-panel/examples/$f dmm-panel" "$examples/$f" ||
    fail "$f does not name its installed path"
done

# The licence, machine-readable, and in the AppStream metainfo.
copyright=$root/usr/share/doc/dmm-panel/copyright
head -n 1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' ||
  fail "debian/copyright is not in the machine-readable format"
grep -q '^License: Expat$' "$copyright" || fail "debian/copyright does not give the MIT (Expat) licence"
grep -q '<project_license>MIT</project_license>' "$root/usr/share/metainfo/dmm-panel.metainfo.xml" ||
  fail "the AppStream metainfo has no project_license"

# Start-up: the window list of the X server, polled until the panel is up (its names in
# UTF-8 whatever the caller's locale).
cd "$scratch"
export DMM_STATION=$here/station.yaml
unset DMM_VISA_LIBRARY DMM_VISA_TRACE
xvfb-run -a -s '-screen 0 1280x1024x24' bash -c '
  "$1/usr/bin/dmm-panel" 2> startup.err &
  pid=$!
  for _ in $(seq 300); do  # up to a minute: a loaded machine starts it slowly
    sleep 0.2
    kill -0 $pid 2>/dev/null || { echo "the program ended at start-up:" >&2; cat startup.err >&2; exit 1; }
    LC_ALL=C.UTF-8 xwininfo -root -tree > windows.txt
    grep -q "\"Мультиметр БК-9\": (\"dmm-panel\"" windows.txt && break
  done
  sleep 0.5
  LC_ALL=C.UTF-8 xwininfo -root -tree > windows.txt
  kill $pid
  wait $pid 2>/dev/null || true
  shown=$(grep -c "\"Мультиметр БК-9\": (\"dmm-panel\"" windows.txt || true)
  [ "$shown" = 1 ] || { echo "expected the panel alone, titled Мультиметр БК-9; windows:" >&2; cat windows.txt >&2; exit 1; }
' start-up "$root" || fail "the installed program did not open the station's multimeter"

# The command-line reader, installed, on the same station: a header and two readings.
lines=$(cd "$scratch" && "$root/usr/bin/dmm-read" --count 2 2>reader.err) ||
  fail "the installed dmm-read failed: $(cat "$scratch/reader.err")"
[ "$(wc -l <<<"$lines")" = 3 ] || fail "dmm-read gave not a header and two readings: $lines"
# The station on the network, installed: pyvisa-py reads through it. pyvisa-py asks the
# portmapper, which --portmapper answers on port 111 in a network namespace of our own.
[ "$(readlink -f "$root/usr/bin/dmm-station")" = "$root/usr/lib/dmm-panel/dmm-station" ] ||
  fail "usr/bin/dmm-station does not lead to the program"
[ -f "$root/usr/share/man/man1/dmm-station.1.gz" ] || fail "the man page of dmm-station is missing"
if [ "$(id -u)" = 0 ] && unshare -n true 2>/dev/null; then
  # shellcheck disable=SC2016
  reading=$(unshare -n bash -c '
    ip link set lo up
    "$1/usr/bin/dmm-station" --portmapper "$2" >"$3/station.out" 2>&1 &
    pid=$!
    for _ in $(seq 100); do grep -q "^dmm-station: " "$3/station.out" && break; sleep 0.1; done
    /usr/bin/python3 -c "import pyvisa; rm = pyvisa.ResourceManager(\"@py\")
dmm = rm.open_resource(\"TCPIP0::127.0.0.1::inst0::INSTR\")
print(dmm.query(\"READ?\").strip())"
    kill -TERM $pid && wait $pid' _ "$root" "$here/station.yaml" "$scratch") ||
    fail "the installed dmm-station gave no reading through pyvisa-py: $(cat "$scratch/station.out")"
  [[ "$reading" =~ ^[+-][0-9.]+E[+-][0-9]+$ ]] || fail "the installed dmm-station's reading was '$reading'"
else
  echo "test-deb: skipped the network part: a network namespace of the test's own needs root"
fi
echo "test-deb: $deb builds, passes lintian, opens the station's multimeter, reads from the command line and over VXI-11"
