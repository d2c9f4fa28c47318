#!/usr/bin/env bash
# The VISA functions the built program and driver really import, read from the binaries:
# the program only those of discovery, and each of them forwarded by the loader to a
# function the bundled simulator has.
# Usage: imports_test.sh PROGRAM LIBVXM LIBVISALOAD LIBVISASIM
set -u
program=$1 driver=$2 loader=$3 simulator=$4
command -v nm >/dev/null || { echo "skipped: nm is absent"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }

imports() { nm -D --undefined-only "$@" | awk '$2 ~ /^vi[A-Z]/ {print $2}' | sort -u; }
exports() { nm -D --defined-only "$1" | awk '$3 ~ /^vi[A-Z]/ {print $3}' | sort -u; }

# Discovery's VISA operations, and no other.
expected=$(printf '%s\n' viClose viFindNext viFindRsrc viGetAttribute viOpen viOpenDefaultRM | sort)
[ "$(imports "$program")" = "$expected" ] || fail "the program imports: $(imports "$program" | tr '\n' ' ')"

# The driver talks through message I/O: it needs more than discovery does.
for f in viOpenDefaultRM viOpen viClose viSetAttribute viWrite viRead viClear; do
  imports "$driver" | grep -qx "$f" || fail "the driver does not import $f"
done

for f in $(imports "$program" "$driver"); do
  exports "$loader" | grep -qx "$f" || fail "the loader does not forward $f"
done
missing=$(comm -23 <(exports "$loader") <(exports "$simulator"))
[ -z "$missing" ] || fail "the loader forwards what the simulator lacks: $missing"
echo "ok: $(imports "$program" "$driver" | wc -l) imported functions, each forwarded to the simulator"
