# Sourced by the tests that work the panel on a real X server: start_xvfb starts an Xvfb of
# the test's own, exports DISPLAY and adds its process to the array pids; it fails the test
# when no server starts. The server picks a free display itself and names it once it takes
# connections (-displayfd), so tests that start at the same time never share one. Needs
# $work, a scratch folder.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  local server=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
  done
  local n
  n=$(head -n 1 "$work/display" 2>/dev/null)
  if [[ $n =~ ^[0-9]+$ ]] && kill -0 "$server" 2>/dev/null; then
    pids+=("$server")
    export DISPLAY=":$n"
    return 0
  fi
  kill "$server" 2>/dev/null
  echo "FAIL: cannot start an X server: $(cat "$work/xvfb.log")"
  exit 1
}
