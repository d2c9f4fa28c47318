#!/bin/sh
# Compiles the operator's help into a CHM file: compile-chm.sh SOURCE-DIR OUTPUT-FILE WORK-DIR.
# The pages are kept in UTF-8; the viewer reads them in the help's Russian code page, so
# they are converted to Windows-1251 first. The output is replaced only when complete.
set -eu
src=$1
out=$2
work=$3

rm -rf "$work"
mkdir -p "$work"
for f in "$src"/*.html "$src"/*.hhc "$src"/*.hhp "$src"/*.css; do
  iconv -f UTF-8 -t CP1251 "$f" | sed 's/charset=utf-8/charset=windows-1251/' >"$work/${f##*/}"
done
if ! (cd "$work" && chmcmd --verbosity 1 dmm.hhp >chmcmd.log 2>&1) || grep -qi 'error' "$work/chmcmd.log"; then
  cat "$work/chmcmd.log" >&2
  echo "compile-chm.sh: chmcmd failed on $src/dmm.hhp" >&2
  exit 1
fi
test -s "$work/dmm.chm"
mv "$work/dmm.chm" "$out.part"
mv "$out.part" "$out"
