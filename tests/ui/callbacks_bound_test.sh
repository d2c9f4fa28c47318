#!/usr/bin/env bash
# The definition binds its callbacks weakly, so that parts can be built alone; the program
# itself must define every one the definition names.
#   callbacks_bound_test.sh PROGRAM DEFINITION_SOURCE
set -u
program=$1
definition=$2
names=$(sed -n 's/^DMM_\(CTRL\|MENU\)_CB(\([A-Za-z_0-9]*\))$/\2/p' "$definition")
[ -n "$names" ] || { echo "FAILED: $definition names no callback"; exit 1; }
defined=$(nm -C "$program" | grep ' T ')
missing=()
for name in $names; do
  grep -q " T $name(int, int" <<<"$defined" || missing+=("$name")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "FAILED: callbacks the program does not define: ${missing[*]}"
  exit 1
fi
echo "1 passed, 0 failed"
