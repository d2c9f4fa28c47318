# Sourced by the tests that work the panel on a real X server: steps that wait for what they
# check, up to a deadline, and count what fails. The test sets probe (x_probe), dmm_pid (the
# program now running) and main (the main panel's "title|width" pattern).
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Each step waits for what it checks, up to this many seconds: the sanitizer build on a
# loaded machine takes seconds to start the program or to answer a key.
deadline=60

# Waits for the focus to be on a window whose "title|width" matches; with a third argument,
# on one that is not the main panel (a popup has the main panel's title).
focus_on() {
  local seen end=$((SECONDS + deadline))
  while :; do
    seen=$("$probe" focus)
    [[ $seen =~ $1 ]] && { [ -z "${3:-}" ] || ! [[ $seen =~ $main ]]; } && return 0
    [ $SECONDS -lt $end ] && ! ended "$dmm_pid" || break
    sleep 0.05
  done
  fail "$2: the focus is on \"$seen\", not on /$1/"
  return 1
}

# within WHAT COMMAND...: waits for COMMAND to succeed; fails with WHAT when it never does,
# or at once when the program has ended meanwhile.
within() {
  local what=$1 end=$((SECONDS + deadline))
  shift
  until "$@"; do
    [ "$1" = ended ] || ! ended "$dmm_pid" || { fail "$what: the program has ended"; return 1; }
    [ $SECONDS -lt $end ] || { fail "$what"; return 1; }
    sleep 0.05
  done
}
# is VALUE COMMAND... / differs VALUE COMMAND...: whether COMMAND prints VALUE, or not.
is() { [ "$("${@:2}")" = "$1" ]; }
differs() { [ "$("${@:2}")" != "$1" ]; }
ended() { ! kill -0 "$1" 2>/dev/null; }
# The centre of a window on the screen: "X Y".
centre() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
}
