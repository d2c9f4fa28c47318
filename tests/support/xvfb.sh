# Sourced by the tests that work the panel on a real X server: start_xvfb starts an Xvfb of
# the test's own on a display no other server holds, exports DISPLAY and adds its process
# to the array pids; it fails the test when no server starts. Needs $work, a scratch folder.
start_xvfb() {
  local n
  for n in $(seq $((300 + $$ % 400)) $((360 + $$ % 400))); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    local server=$!
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    if [ -e "/tmp/.X11-unix/X$n" ] && kill -0 "$server" 2>/dev/null; then
      pids+=("$server")
      export DISPLAY=":$n"
      return 0
    fi
    kill "$server" 2>/dev/null
  done
  echo "FAIL: cannot start an X server: $(cat "$work/xvfb.log")"
  exit 1
}
