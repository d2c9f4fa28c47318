#!/usr/bin/env bash
# The messages README.md quotes are the ones the program and its libraries print: each case
# runs the program (or the VISA loader) the way the README describes and looks for its stderr
# line, word for word, in the README.
#   readme_quotes_test.sh README.md DMM [LIBVISALOAD]   (the loader's cases need python3)
set -u
readme=$1 dmm=$2 visaload=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# Compares the first stderr line of a command, or its part before "...", with the README.
check() {
  local name=$1 keep=$2
  shift 2
  local line
  line=$(cd "$work" && env -i PATH=/usr/bin:/bin HOME="$work" LC_ALL=C ASAN_OPTIONS="${ASAN_OPTIONS:-}" "$@" 2>&1 >/dev/null | head -n 1)
  [ -n "$keep" ] && line=${line:0:${#keep}}
  if [ -n "$keep" ] && [ "$line" != "$keep" ]; then
    echo "FAILED: $name: the program printed '$line', not '$keep...'"
    failed=1
  elif ! grep -qF -- "$line" "$readme"; then
    echo "FAILED: $name: README.md does not quote what the program prints: $line"
    failed=1
  fi
}

check "no DISPLAY" "" "$dmm"
check "a display nobody serves" 'dmm: cannot open the display ":' env DISPLAY=:59713 "$dmm"

if [ -n "$visaload" ] && [ -x /usr/bin/python3 ]; then
  open_rm='import ctypes, sys; rm = ctypes.c_uint32(); ctypes.CDLL(sys.argv[1]).viOpenDefaultRM(ctypes.byref(rm))'
  check "a VISA library that cannot be loaded" "" \
    env DMM_VISA_LIBRARY=/opt/visa/libvisa.so /usr/bin/python3 -c "$open_rm" "$visaload"
  check "a station file that cannot be read" "" env DMM_STATION=my.yaml /usr/bin/python3 -c "$open_rm" "$visaload"
  check "a malformed DMM_VXI11" "" env DMM_VXI11=TCPIP0::gw.example,0::gpib0,9::INSTR /usr/bin/python3 -c "$open_rm" "$visaload"
fi
[ $failed -eq 0 ] && echo "the README quotes the program"
exit $failed
