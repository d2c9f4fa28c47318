#!/usr/bin/env bash
# The definition binds its 24 callbacks weakly, so that parts can be built alone; the
# program itself must define every one of them.
set -u
program=$1
unbound=$(nm "$program" | grep -E ' [wv] _Z[0-9]+(mp[A-Z][A-Za-z]*|mnu[A-Z][A-Za-z]*|SI_ok|SelList|ClosePanelCallback)' || true)
if [ -n "$unbound" ]; then
  echo "FAILED: callbacks the program does not define:"
  echo "$unbound" | c++filt
  exit 1
fi
bound=$(nm "$program" | grep -cE ' T _Z[0-9]+(mp[A-Z][A-Za-z]*|mnu[A-Z][A-Za-z]*|SI_ok|SelList|ClosePanelCallback)i')
if [ "$bound" -ne 24 ]; then
  echo "FAILED: $bound of the 24 callbacks found in the program"
  exit 1
fi
echo "1 passed, 0 failed"
