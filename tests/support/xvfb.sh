# Sourced by the tests that work the panel on a real X server: start_xvfb starts an Xvfb of
# the test's own, exports DISPLAY and adds its process to the array pids; it fails the test
# when no server starts or answers. The server picks a free display itself and names it once
# it takes connections (-displayfd), so tests that start at the same time never share one.
# Arguments go to Xvfb as well (-auth FILE: a server that lets in only the clients holding
# its cookie, which the check that it answers then takes from XAUTHORITY).
# Needs $work and pids (scratch.sh).
start_xvfb() {
  # -noreset: a server resets itself whenever its last client leaves, as each xdotool and
  # probe does, and refuses connections meanwhile; on a busy machine the program started next
  # found it so.
  Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp "$@" 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  local server=$!
  for _ in $(seq 600); do
    [ -s "$work/display" ] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
  done
  local n
  n=$(head -n 1 "$work/display" 2>/dev/null)
  # A busy machine may keep a client waiting: the test starts once one has been answered
  # (xdpyinfo, of x11-utils, asks).
  if [[ $n =~ ^[0-9]+$ ]] && kill -0 "$server" 2>/dev/null; then
    pids+=("$server")
    export DISPLAY=":$n"
    for _ in $(seq 600); do
      ! command -v xdpyinfo >/dev/null || xdpyinfo >/dev/null 2>&1 && return 0
      kill -0 "$server" 2>/dev/null || break
      sleep 0.1
    done
    echo "FAIL: the X server on $DISPLAY answers no client: $(cat "$work/xvfb.log")"
    exit 1
  fi
  kill "$server" 2>/dev/null
  echo "FAIL: cannot start an X server: $(cat "$work/xvfb.log")"
  exit 1
}
