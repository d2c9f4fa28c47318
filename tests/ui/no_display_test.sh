#!/usr/bin/env bash
# Without any display the process start prints one line on stderr, exits with -1 (255)
# and never calls WinMain; with the offscreen platform it calls WinMain and returns its result.
set -u
probe=$1
out=$(env -i PATH=/usr/bin:/bin "$probe" one two 2>/tmp/dmm-no-display.$$)
rc=$?
err=$(cat /tmp/dmm-no-display.$$); rm -f /tmp/dmm-no-display.$$
fail() { echo "FAILED: $*"; exit 1; }
[ "$rc" -eq 255 ] || fail "exit code $rc, expected 255"
[ -z "$out" ] || fail "WinMain was called: $out"
[ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] || fail "expected one line on stderr, got: $err"
printf '%s\n' "$err" | grep -q 'display' || fail "the line does not name the display: $err"

out=$(env -i PATH=/usr/bin:/bin DISPLAY=:59713 "$probe" 2>/dev/null)
rc=$?
[ "$rc" -eq 255 ] && [ -z "$out" ] || fail "unreachable display: exit $rc, output $out"

out=$(env -i PATH=/usr/bin:/bin QT_QPA_PLATFORM=offscreen "$probe" one two 2>/dev/null)
rc=$?
[ "$rc" -eq 7 ] || fail "with a platform: exit code $rc, expected WinMain's 7"
[ "$out" = 'WinMain called: "one two" 1' ] || fail "with a platform: $out"
echo "1 passed, 0 failed"
