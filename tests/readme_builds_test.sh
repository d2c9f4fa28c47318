#!/usr/bin/env bash
# The programs README.md uses before its section on the tests are all built by its first
# command: each build/PROGRAM named there is a target of `scripts/setup.sh panel`, which
# scripts/run-panel.sh runs. (Libraries and the help, names with a dot, come with them.)
#   readme_builds_test.sh README.md scripts/setup.sh
set -u
readme=$1 setup=$2
targets=$(sed -n 's/^ *panel).*targets=(\([^)]*\)).*/\1/p' "$setup")
[ -n "$targets" ] || { echo "FAILED: no targets of 'panel' in $setup"; exit 1; }
failed=0
for name in $(sed '/^## Tests/q' "$readme" | grep -oE '\bbuild/[A-Za-z0-9_.-]+' | sed 's|^build/||' | sort -u); do
  case $name in *.*) continue ;; esac
  case " $targets " in
    *" $name "*) ;;
    *) echo "FAILED: README.md uses build/$name before its tests, but scripts/setup.sh panel does not build it"
       failed=1 ;;
  esac
done
exit $failed
