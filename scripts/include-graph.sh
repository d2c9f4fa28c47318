#!/usr/bin/env bash
# Prints the folder graph of the sources: one line "folder -> folder" for each folder whose
# files include a header of another folder, from the #include "..." lines of the files git
# tracks. With --check it prints nothing and fails when the graph has a circle.
#   scripts/include-graph.sh [--check] [FOLDER...]   (default: the program and its platform)
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
if [ "${1:-}" = --check ]; then
  check=1
  shift
fi
[ $# -gt 0 ] || set -- app instrument measurement state ui platform

# The files git tracks; every file below the folders outside a checkout.
files() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -- "$@"
  else
    find "$@" -type f
  fi
}

edges() {
  files "$@" | grep -E '\.(h|c|cpp)$' | while read -r file; do
    sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file" |
      while read -r header; do
        from=$(dirname "$file")
        to=$(dirname "$header")
        [ "$from" = "$to" ] || echo "$from -> $to"
      done
  done | sort -u
}

if [ $check = 0 ]; then
  edges "$@"
else
  # tsort reports a circle on stderr and fails.
  edges "$@" | sed 's/ -> / /' | tsort >/dev/null
fi
