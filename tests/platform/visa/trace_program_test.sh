#!/usr/bin/env bash
# The real program (with its scripted operator) on the built-in default station: with
# DMM_VISA_TRACE every VISA call of discovery and of the driver is one line of the trace;
# a trace file that cannot be opened is one line on stderr, and the program works as ever.
set -u
program=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

DMM_VISA_TRACE="$dir/trace.log" "$program" >"$dir/out" 2>"$dir/err" || fail "the program failed: $(cat "$dir/err")"
! grep -q visaload "$dir/err" || fail "stderr: $(cat "$dir/err")"
trace="$dir/trace.log"
head -1 "$trace" | grep -q '^# visaload: process [0-9]* calls the VISA library .*libvisasim.so$' ||
  fail "no header naming the library: $(head -1 "$trace")"
field=' [a-z]+=("([^"\\]|\\.)*"(\.\.\.)?|[^ "]+)'
bad=$(tail -n +2 "$trace" | grep -Ev "^[0-9]+\.[0-9]{6} [0-9]+\.[0-9]{6} vi[A-Za-z]+($field)* -> [A-Z_]+ 0x[0-9A-F]{8}($field)*\$")
[ -z "$bad" ] || fail "lines out of the documented format: $bad"
expect() { grep -Eq -- "$1" "$trace" || fail "no line for $2"; }
expect ' viFindRsrc rm=0x[0-9A-F]{8} expr="\?\*VXI\[0-9\]\*::\?\*INSTR" -> VI_SUCCESS 0x00000000 count=' "discovery's search"
expect ' viGetAttribute vi=0x[0-9A-F]{8} attr=VI_ATTR_MODEL_CODE -> VI_SUCCESS 0x00000000 value=579' "the model code of the HP E1412A"
expect ' viOpen rm=0x[0-9A-F]{8} name="VXI0::40::INSTR" ' "the driver's opening of the chosen multimeter"
expect ' viWrite vi=0x[0-9A-F]{8} count=6 data="\*IDN\?\\n" -> VI_SUCCESS ' "the identity query"
expect ' viRead vi=0x[0-9A-F]{8} count=255 -> VI_SUCCESS_TERM_CHAR 0x3FFF0005 ret=[0-9]+ data="HEWLETT-PACKARD,E1412A,0,A.01.00-A.01.00' "the identity"
expect ' viWrite .* data="CONF\?\\n"' "the read-back"
expect ' viClose vi=' "the close at exit"

DMM_VISA_TRACE="$dir/no-such-dir/trace.log" "$program" >"$dir/out" 2>"$dir/err" || fail "without trace the program failed"
[ "$(grep -c visaload "$dir/err")" -eq 1 ] && grep -q "^visaload: cannot open the trace file $dir/no-such-dir/trace.log: " "$dir/err" ||
  fail "expected one line on stderr, got: $(cat "$dir/err")"
[ ! -e "$dir/no-such-dir" ] || fail "a trace was written"
echo "$(grep -c ' -> ' "$trace") calls traced; 1 passed, 0 failed"
