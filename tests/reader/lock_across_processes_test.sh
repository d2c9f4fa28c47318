#!/usr/bin/env bash
# The run's lock between processes, as users meet it: dmm-read and the panel reach the
# built-in station served by dmm-station on 127.0.0.1 through the LAN VISA library. A second
# reader is refused at once with the "locked" message and status 1, the panel that chooses
# the held instrument shows a popup and goes on, the first reader is not disturbed by either,
# and once it ends (SIGINT, SIGTERM, even SIGKILL) the next one takes the lock; of two
# started at once one reads; --no-lock on both shares.
# Usage: lock_across_processes_test.sh BUILD_DIR   (the panel's part needs Xvfb and xdotool)
set -uo pipefail
build=$1
for program in dmm-read dmm-station dmm x_probe; do
  [ -x "$build/$program" ] || { echo "FAIL: $build/$program is missing"; exit 1; }
done
. "$(dirname "$0")/../support/scratch.sh"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
unset DMM_STATION DMM_VISA_LIBRARY DMM_VISA_TRACE
export LC_ALL=${LC_ALL:-C.UTF-8}
# Each wait is for the thing itself, up to this many seconds (the sanitizer build is slow).
deadline=60
alive() { kill -0 "$1" 2>/dev/null; }
# within WHAT COMMAND...: waits for COMMAND to succeed; fails with WHAT when it never does.
within() {
  local what=$1 end=$((SECONDS + deadline))
  shift
  until "$@"; do
    [ $SECONDS -lt $end ] || { fail "$what"; return 1; }
    sleep 0.05
  done
}

"$build/dmm-station" >"$work/station.out" 2>"$work/station.err" &
pids+=($!)
ready() { grep -q '^dmm-station: 127\.0\.0\.1:[0-9]' "$work/station.out"; }
within "dmm-station never says it is ready" ready || { cat "$work/station.err"; exit 1; }
port=$(sed -n 's/^dmm-station: 127\.0\.0\.1:\([0-9]*\),.*/\1/p' "$work/station.out")
export DMM_VXI11="TCPIP0::127.0.0.1,$port::gpib0,9::INSTR"
dmm=GPIB-VXI0::24::INSTR

# The lines in $work/NAME.csv so far (none before the reader has made it).
lines() { cat "$work/$1.csv" 2>/dev/null | wc -l; }
grew() { [ "$(lines "$1")" -gt "$2" ]; }
# start_reader NAME ARGS...: a reader that keeps reading, into $work/NAME.csv; waits for its
# first reading, after which it holds its session (and lock) for the run.
start_reader() {
  local name=$1
  shift
  "$build/dmm-read" "$@" "$dmm" >"$work/$name.csv" 2>"$work/$name.err" &
  reader=$!
  pids+=("$reader")
  reading() { [ "$(lines "$name")" -ge 2 ] || ! alive "$reader"; }
  within "the reader $name takes no reading" reading
  alive "$reader" || { fail "the reader $name ended at once: $(cat "$work/$name.err")"; return 1; }
}
# A file kept whole: every line ends with its newline.
whole() { [ ! -s "$work/$1.csv" ] || [ -z "$(tail -c 1 "$work/$1.csv")" ]; }

# A second reader on the held instrument fails at once (a guard of 20 s catches a wait for
# the lock), in every form of message, and with --no-lock too: the lock keeps out any I/O.
locked="открытие $dmm: прибор заблокирован другим сеансом \\(другой dmm-read или панель\\): Ресурс заблокирован другим сеансом"
# args | what its stderr must say, as an extended expression
refusals=(
  "--count 3|^dmm-read: $locked \\(состояние 0xBFFF000F\\)$"
  "--count 3 --summary json|^\\{\"error\": \"$locked\", \"status\": \"0xBFFF000F\"\\}$"
  "--count 3 --format jsonl|^\\{\"error\": \"$locked\", \"status\": \"0xBFFF000F\"\\}$"
  "--count 3 --no-lock|^dmm-read: $locked \\(состояние 0xBFFF000F\\)$"
  "--duration 1 --quiet|^dmm-read: $locked \\(состояние 0xBFFF000F\\)$"
)
# A reader killed outright closes nothing, yet its connection's end gives its lock back.
# signal | the first reader's exit status
endings=("INT|0" "TERM|0" "KILL|137")
for ending in "${endings[@]}"; do
  sig=${ending%|*} expected=${ending#*|}
  start_reader first || break
  first=$reader
  for refusal in "${refusals[@]}"; do
    args=${refusal%%|*} said=${refusal#*|}
    # shellcheck disable=SC2086
    timeout 20 "$build/dmm-read" $args "$dmm" >"$work/second.csv" 2>"$work/second.err"
    status=$?
    [ $status = 1 ] || fail "a second reader ($args) beside a held lock ends with status $status"
    grep -Eq "$said" "$work/second.err" || fail "a second reader ($args) says: $(cat "$work/second.err")"
    [ ! -s "$work/second.csv" ] || fail "a refused reader ($args) wrote: $(head -3 "$work/second.csv")"
  done
  before=$(lines first)
  within "the first reader stops reading after the refusals" grew first "$before"
  alive "$first" || fail "the first reader ended beside the refused ones: $(cat "$work/first.err")"
  kill -"$sig" "$first"
  wait "$first"
  status=$?
  [ $status = "$expected" ] || fail "the first reader ends on SIG$sig with status $status: $(cat "$work/first.err")"
  [ "$sig" = KILL ] || whole first || fail "SIG$sig leaves the first reader's output cut: $(tail -c 80 "$work/first.csv")"
  # Its lock went with its session, closed before it ended: the next reader takes it. A
  # killed one's goes once the station sees the connection closed, a moment later.
  next() { timeout 20 "$build/dmm-read" --count 3 "$dmm" >"$work/next.csv" 2>"$work/next.err"; }
  if [ "$sig" = KILL ]; then within "after SIGKILL no reader takes the lock" next; else next; fi
  status=$?
  [ $status = 0 ] || fail "after SIG$sig the next reader ends with status $status: $(cat "$work/next.err")"
  [ "$(lines next)" = 4 ] || fail "after SIG$sig the next reader wrote: $(cat "$work/next.csv")"
done

# Two readers started at the same moment: the lock comes before either's identity query and
# reset, so one reads and the other is refused, never both failing on each other's replies.
for round in $(seq 10); do
  "$build/dmm-read" --count 3 "$dmm" >"$work/a.csv" 2>"$work/a.err" &
  a=$!
  "$build/dmm-read" --count 3 "$dmm" >"$work/b.csv" 2>"$work/b.err"
  b_status=$?
  wait "$a"
  a_status=$?
  outcome="$a_status$b_status"
  [ "$outcome" = 01 ] || [ "$outcome" = 10 ] ||
    fail "two readers at once, round $round, end with $a_status and $b_status: $(cat "$work/a.err" "$work/b.err")"
  loser=a
  [ "$a_status" = 0 ] && loser=b
  grep -Eq "^dmm-read: $locked \\(состояние 0xBFFF000F\\)$" "$work/$loser.err" ||
    fail "of two readers at once, round $round, the refused one says: $(cat "$work/$loser.err")"
done

# --no-lock on both: the second opens and reads while the first holds its session. (The
# second's reset and queries may cost the first a reading, as the manual says.)
if start_reader shared --no-lock; then
  shared=$reader
  timeout 20 "$build/dmm-read" --no-lock --count 3 "$dmm" >"$work/second.csv" 2>"$work/second.err"
  status=$?
  [ $status = 0 ] || fail "a second reader with --no-lock ends with status $status: $(cat "$work/second.err")"
  [ "$(lines second)" = 4 ] || fail "the second reader with --no-lock wrote: $(cat "$work/second.csv")"
  kill -TERM "$shared"
  wait "$shared"
fi

# The panel chooses the held instrument: a popup says why at once, the panel goes on after
# it, and the reader keeps reading.
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  echo "the panel's part skipped: Xvfb or xdotool is not installed"
else
  # Without a session bus the accessibility bridge leaves libdbus's allocations behind.
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
  . "$(dirname "$0")/../support/xvfb.sh"
  start_xvfb
  if start_reader held; then
    held=$reader
    DMM_VISA_TRACE="$work/panel.trace" "$build/dmm" >"$work/panel.log" 2>&1 &
    panel=$!
    pids+=("$panel")
    focused() { [[ $("$build/x_probe" focus) =~ $1 ]] || ! alive "$panel"; }
    # The selection panel lists the station's multimeters; Return chooses the first, LA 24.
    within "the panel shows no selection panel" focused '^Выбор инструмента\|'
    xdotool key Return
    # The popup has the title of the main panel, and not its width.
    popup() { [[ $("$build/x_probe" focus) =~ ^Мультиметр\ VK-9\|([0-9]+)$ ]] && [ "${BASH_REMATCH[1]}" != 536 ] || ! alive "$panel"; }
    within "choosing the held instrument shows no popup" popup
    grep -q 'viWrite .*-> VI_ERROR_RSRC_LOCKED' "$work/panel.trace" ||
      fail "the panel's popup is not for the lock: $(grep -c '' "$work/panel.trace") trace lines"
    xdotool key Return
    within "the panel does not come back after the popup" focused '\|536$'
    alive "$panel" || fail "the panel ended after the popup: $(cat "$work/panel.log")"
    xdotool key ctrl+w
    if within "Ctrl+W after the popup does not end the panel" eval '! alive "$panel"'; then
      wait "$panel"
      status=$?
      [ $status = 0 ] || fail "the panel ends with status $status: $(cat "$work/panel.log")"
    fi
    before=$(lines held)
    within "the reader stops reading beside the panel" grew held "$before"
    alive "$held" || fail "the reader ended beside the panel: $(cat "$work/held.err")"
  fi
fi

[ "$failures" = 0 ] || exit 1
echo "all checks passed"
