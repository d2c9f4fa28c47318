#!/usr/bin/env bash
# The process start where the panels cannot be shown, for every reason: no DISPLAY, nobody
# listening, a name that is no display, no such screen, an X server that refuses the
# client's authority, a platform Qt cannot start. Each prints one line on stderr, exits
# with -1 (255) and never calls WinMain. On a display that opens, and on the offscreen
# platform, WinMain is called and its result ends the process.
set -u
probe=$1
. "$(dirname "$0")/../support/scratch.sh"
fail() { echo "FAILED: $*"; exit 1; }

# An X server of our own that lets in only the clients that hold its cookie. The cookie is
# for any display number (family and number wild), as the server picks its number itself.
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
echo "ffff 0000  0000  0012 $(printf MIT-MAGIC-COOKIE-1 | od -An -tx1 | tr -d ' \n') 0010 $cookie" |
  xauth -q -f "$work/cookie" nmerge - || fail "cannot write the X server's cookie"
. "$(dirname "$0")/../support/xvfb.sh"
XAUTHORITY="$work/cookie" start_xvfb -auth "$work/cookie"
display=$DISPLAY

# name | environment | expected exit code | what stdout or stderr must hold
cases=(
  "no DISPLAY||255|DISPLAY is not set"
  "nobody listening|DISPLAY=:59713|255|display"
  "no display name|DISPLAY=nonsense|255|display"
  "no such screen|DISPLAY=$display.7 XAUTHORITY=$work/cookie|255|no such screen"
  "refused authority|DISPLAY=$display XAUTHORITY=$work/no-cookie|255|Authorization"
  "refused authority with the X platform named|QT_QPA_PLATFORM=xcb DISPLAY=$display XAUTHORITY=$work/no-cookie|255|Authorization"
  "a platform Qt cannot start|QT_QPA_PLATFORM=nonexistent|255|platform"
  "a display that opens|DISPLAY=$display XAUTHORITY=$work/cookie|7|WinMain called: \"one two\" 1"
  "the offscreen platform|QT_QPA_PLATFORM=offscreen|7|WinMain called: \"one two\" 1"
)
# The toolkit's run-time folder and temporary files go to the work folder too: a process
# started with a clean environment must still not leave Qt's run-time folder in /tmp.
mkdir -m 700 "$work/runtime"
passed=0
for c in "${cases[@]}"; do
  IFS='|' read -r name environment code holds <<<"$c"
  # shellcheck disable=SC2086 # the environment is words of NAME=VALUE
  out=$(env -i PATH=/usr/bin:/bin HOME="$work" TMPDIR="$work" XDG_RUNTIME_DIR="$work/runtime" \
        ASAN_OPTIONS="${ASAN_OPTIONS:-}" $environment timeout 60 "$probe" one two 2>"$work/err")
  rc=$?
  err=$(cat "$work/err")
  [ "$rc" -eq "$code" ] || fail "$name: exit code $rc, expected $code; stderr: $err; X server: $(cat "$work/xvfb.log")"
  if [ "$code" -eq 255 ]; then
    [ -z "$out" ] || fail "$name: WinMain was called: $out"
    [ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] || fail "$name: expected one line on stderr, got: $err"
    case "$err" in dmm:*"$holds"*) ;; *) fail "$name: the line does not say '$holds': $err" ;; esac
  else
    [ "$out" = "$holds" ] || fail "$name: $out"
  fi
  made=$(cd "$work" && find . -maxdepth 1 -name 'runtime-*')
  [ -z "$made" ] || fail "$name: the toolkit started without its run-time folder and made $made"
  passed=$((passed + 1))
done
echo "$passed passed, 0 failed"
