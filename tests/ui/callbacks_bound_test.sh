#!/usr/bin/env bash
# The definition binds its 24 callbacks weakly, so that parts can be built alone; the
# program itself must define every one of them.
set -u
program=$1
defined=$(nm -C "$program" | grep ' T ')
missing=()
for name in mpExit SI_ok SelList ClosePanelCallback mpMeasMode mpRange mpAutoZero mpAutoImp \
            mpStart mpSelftest mpReset mnuExit mnuSelectInstr mnuMainPanel mnuStart mnuStop \
            mnuSingleStart mnuCycleStart mnuSelftest mnuReset mnuPanelhelp mnuAbout mnuFileOpen \
            mnuSaveAs; do
  grep -q " T $name(int, int" <<<"$defined" || missing+=("$name")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "FAILED: callbacks the program does not define: ${missing[*]}"
  exit 1
fi
echo "1 passed, 0 failed"
