#!/usr/bin/env bash
# Prints the folder graph of the sources: one line "folder -> folder" for each folder whose
# files include a header of another folder, from the #include "..." lines of the files git
# tracks. With --check it prints only what is wrong and fails when the graph has a circle
# or when the program reaches the toolkit or the platform other than through an interface.
#   scripts/include-graph.sh [--check] [FOLDER...]   (default: the program and its platform)
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
if [ "${1:-}" = --check ]; then
  check=1
  shift
fi
[ $# -gt 0 ] || set -- app instrument measurement state ui platform

# The program's own folders, and the only headers outside them that they may include.
program_folders=" app app/shared instrument measurement state "
interfaces=" ui/toolkit.h ui/dmm_uir.h platform/vxm/vxm.h platform/visa/visa.h platform/visa/visatype.h "
# Edges that must not exist: the VISA loader and the driver work with any VISA library, so
# they never reach into the simulated station.
forbidden=" platform/visa->platform/visasim platform/vxm->platform/visasim "

# The files git tracks; every file below the folders outside a checkout.
files() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -- "$@"
  else
    find "$@" -type f
  fi
}

# One line "file header" for each #include "header" of a source file.
includes() {
  files "$@" | grep -E '\.(h|c|cpp)$' | while read -r file; do
    sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file" |
      while read -r header; do echo "$file $header"; done
  done
}

edges() {
  while read -r file header; do
    from=$(dirname "$file")
    to=$(dirname "$header")
    [ "$from" = "$to" ] || echo "$from -> $to"
  done | sort -u
}

if [ $check = 0 ]; then
  includes "$@" | edges
  exit 0
fi

all=$(includes "$@")
status=0
while read -r file header; do
  [ -n "$file" ] || continue
  case "$program_folders" in *" $(dirname "$file") "*) ;; *) continue ;; esac
  case "$program_folders" in *" $(dirname "$header") "*) continue ;; esac
  case "$interfaces" in *" $header "*) continue ;; esac
  echo "$file includes $header, which is not an interface of the toolkit or the driver" >&2
  status=1
done <<<"$all"
while read -r from arrow to; do
  [ -n "$from" ] || continue
  case "$forbidden" in *" $from->$to "*)
    echo "$from includes $to, which it must never reach" >&2
    status=1 ;;
  esac
done < <(edges <<<"$all")
# tsort reports a circle on stderr and fails.
edges <<<"$all" | sed 's/ -> / /' | tsort >/dev/null || status=1
exit $status
