#!/usr/bin/env bash
# The real program (with its scripted operator) on the built-in default station: with
# DMM_VISA_TRACE every VISA call of discovery and of the driver is one line of the trace;
# a trace file that cannot be opened or written (a FIFO whose reader goes or stops reading)
# is one line on stderr, and the program works as ever.
set -u
program=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

DMM_VISA_TRACE="$dir/trace.log" "$program" >"$dir/out" 2>"$dir/err" || fail "the program failed: $(cat "$dir/err")"
! grep -q visaload "$dir/err" || fail "stderr: $(cat "$dir/err")"
trace="$dir/trace.log"
head -1 "$trace" | grep -q '^[0-9]* # visaload: calls the VISA library .*libvisasim.so$' ||
  fail "no header naming the library: $(head -1 "$trace")"
pid=$(head -1 "$trace" | cut -d' ' -f1)
field=' [a-z]+=("([^"\\]|\\.)*"(\.\.\.)?|[^ "]+)'
bad=$(tail -n +2 "$trace" | grep -Ev "^$pid [0-9]+\.[0-9]{6} [0-9]+\.[0-9]{6} vi[A-Za-z]+($field)* -> [A-Z_]+ 0x[0-9A-F]{8}($field)*\$")
[ -z "$bad" ] || fail "lines out of the documented format: $bad"
expect() { grep -Eq -- "$1" "$trace" || fail "no line for $2"; }
expect ' viFindRsrc rm=0x[0-9A-F]{8} expr="\?\*VXI\[0-9\]\*::\?\*INSTR" -> VI_SUCCESS 0x00000000 count=' "discovery's search"
expect ' viGetAttribute vi=0x[0-9A-F]{8} attr=VI_ATTR_MODEL_CODE -> VI_SUCCESS 0x00000000 value=579' "the model code of the HP E1412A"
expect ' viOpen rm=0x[0-9A-F]{8} name="VXI0::40::INSTR" ' "the driver's opening of the chosen multimeter"
expect ' viWrite vi=0x[0-9A-F]{8} count=6 data="\*IDN\?\\n" -> VI_SUCCESS ' "the identity query"
expect ' viRead vi=0x[0-9A-F]{8} count=255 -> VI_SUCCESS_TERM_CHAR 0x3FFF0005 ret=[0-9]+ data="HEWLETT-PACKARD,E1412A,0,A.01.00-A.01.00' "the identity"
expect ' viWrite .* data="CONF\?\\n"' "the read-back"
expect ' viClose vi=' "the close at exit"
[ "$(wc -c <"$trace")" -gt 4096 ] || fail "the run traces too little to fill the FIFO below"

# Runs the program on a trace file and expects it to work, with only the one line $2 on stderr.
one_line() {
  DMM_VISA_TRACE=$1 timeout 60 "$program" >"$dir/out" 2>"$dir/err" 4>&- || fail "the program failed ($?) on $1: $(cat "$dir/err")"
  [ "$(grep -c visaload "$dir/err")" -eq 1 ] && grep -q "^visaload: $2" "$dir/err" ||
    fail "expected one line on stderr, visaload: $2; got: $(cat "$dir/err")"
}

one_line "$dir/no-such-dir/trace.log" "cannot open the trace file $dir/no-such-dir/trace.log: "
[ ! -e "$dir/no-such-dir" ] || fail "a trace was written"
mkfifo "$dir/trace.fifo"
one_line "$dir/trace.fifo" "cannot open the trace file $dir/trace.fifo: a FIFO that nobody reads$"

# A reader that goes after 4 KiB: without a guard the next write kills the program by SIGPIPE.
head -c 4096 "$dir/trace.fifo" >/dev/null &
exec 4>"$dir/trace.fifo"  # returns once the reader is there
one_line "$dir/trace.fifo" "cannot write the trace file $dir/trace.fifo: [^;]*; tracing stops$"  # EPIPE's text
! grep -q "does not keep up" "$dir/err" || fail "the reader that went was taken for a slow one"
exec 4>&-
wait

# A reader that stops reading (its pipe cut to 4 KiB): a blocking write would hold the program.
if [ -x /usr/bin/python3 ]; then
  /usr/bin/python3 -c '
import fcntl, os, sys, time
reader = os.open(sys.argv[1], os.O_RDONLY)
fcntl.fcntl(reader, 1031, 4096)  # F_SETPIPE_SZ
open(sys.argv[2], "w").close()
time.sleep(60)' "$dir/trace.fifo" "$dir/small" &
  reader=$!
  exec 4>"$dir/trace.fifo"
  for _ in $(seq 100); do [ -e "$dir/small" ] && break; sleep 0.1; done
  one_line "$dir/trace.fifo" "cannot write the trace file $dir/trace.fifo: its reader does not keep up; tracing stops$"
  exec 4>&-
  kill "$reader"
  wait
fi
echo "$(grep -c ' -> ' "$trace") calls traced; 1 passed, 0 failed"
