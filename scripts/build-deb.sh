#!/usr/bin/env bash
# Builds the Debian package from this tree into build-deb/ and prints its path. The build
# runs on a copy of the sources in build-deb/src, so build/ and the tree stay untouched.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh deb >&2  # its progress is not the path this script prints

out=$PWD/build-deb
rm -rf "$out"
mkdir -p "$out/src"
tar -c --exclude='./build' --exclude='./build-*' --exclude='./.git' . | tar -x -C "$out/src"
export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-parallel=$(nproc)}"
(cd "$out/src" && dpkg-buildpackage -b -us -uc) > "$out/build.log" 2>&1 || {
  tail -n 30 "$out/build.log" >&2
  echo "build-deb: the package did not build; the whole log is $out/build.log" >&2
  exit 1
}
ls "$out"/dmm-panel_*.deb
