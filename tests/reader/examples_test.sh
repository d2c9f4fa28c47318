#!/usr/bin/env bash
# Every example of dmm-read(1) and every command of README.md's section on dmm-read, run as
# written, in order, on the built-in simulated station, in a folder of their own (with
# `build` leading to the build tree). Each must end with status 0; one still running after
# a few seconds (an hour's log) is stopped with SIGINT, as Ctrl+C would, which must end it
# with status 0 too. No example writes into the repository's tracked files.
#   examples_test.sh BUILD_DIR data/dmm-read.1 README.md
set -u
build=$1 manual=$2 readme=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ln -s "$build" "$work/build"
# The simulator named, so that a VISA library installed on the machine cannot stand in.
export DMM_VISA_LIBRARY=$build/libvisasim.so
unset DMM_STATION DMM_VISA_TRACE
export PATH=$build:$PATH LC_ALL=C
failed=0

run() {
  local where=$1 command=$2
  case $command in *docs/*) echo "FAILED: $where writes into docs/: $command"; failed=1; return ;; esac
  (cd "$work" && timeout --preserve-status -s INT -k 5 8 bash -c "$command" >"$work/out" 2>"$work/err")
  local status=$?
  if [ $status != 0 ]; then
    echo "FAILED: $where ended with status $status: $command"
    sed 's/^/  /' "$work/err"
    failed=1
  fi
}

examples=$(sed -n '/^\.SH EXAMPLES/,/^\.SH FILES/p' "$manual" | sed -n 's/^\.B \(dmm-read .*\)/\1/p' | sed 's/\\-/-/g')
[ -n "$examples" ] || { echo "FAILED: no examples in $manual"; exit 1; }
while IFS= read -r command; do run "dmm-read(1)" "$command"; done <<<"$examples"

section=$(sed -n '/^## Readings from the command line/,/^## /p' "$readme" | sed -n 's/^    \$ //p')
[ -n "$section" ] || { echo "FAILED: no commands in the dmm-read section of $readme"; exit 1; }
while IFS= read -r command; do run "README.md" "$command"; done <<<"$section"
exit $failed
