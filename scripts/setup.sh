#!/usr/bin/env bash
# Installs the Debian packages a task needs (as root; otherwise prints the command), then
# configures build/ and builds what the task needs there:
#   scripts/setup.sh         the program, its tests and benchmarks (what run-tests.sh needs)
#   scripts/setup.sh panel   the program, its libraries, its help and dmm-read only (run-panel.sh)
#   scripts/setup.sh deb     the packaging tools only (build-deb.sh builds in a folder of its own)
set -euo pipefail
cd "$(dirname "$0")/.."

# Building and running the panel.
panel_packages=(cmake ninja-build g++ pkg-config qt6-base-dev libxcb1-dev libxcb-cursor-dev qt6-translations-l10n fonts-liberation2
                libgl-dev libyaml-dev fp-utils xchm)
# The tests, benchmarks and fuzzing on top of the panel's; locales has the sources of the
# ru_RU.UTF-8 locale the tests run in, python3 runs the check of number conversions;
# pyvisa-py, lxi-tools, rpcbind and iproute2 (ip, for a network namespace's loopback) for
# the tests on the network; dbus-x11 has dbus-launch, which a panel without a session bus
# must not leave behind.
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev python3-pyvisa python3-pytest clang libclang-rt-14-dev
               xvfb xauth locales openbox xdotool x11-utils libxcb-xfixes0-dev dbus-daemon dbus-x11 at-spi2-core
               python3-pyatspi python3 python3-pyvisa-py lxi-tools rpcbind iproute2)
# The Debian package and its test (an X server and its window list) on top of the panel's.
deb_packages=(build-essential debhelper dpkg-dev fakeroot lintian xvfb xauth x11-utils)

case "${1:-tests}" in
  tests) packages=("${panel_packages[@]}" "${test_packages[@]}"); testing=ON; targets=(all) ;;
  panel) packages=("${panel_packages[@]}"); testing=OFF; targets=(dmm dmm_help dmm-read dmm-station) ;;
  deb) packages=("${panel_packages[@]}" "${deb_packages[@]}"); targets=() ;;
  *) echo "usage: $0 [tests|panel|deb]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  cmd="apt-get install -y --no-install-recommends ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Install them as root, then run this again:" >&2
    if command -v sudo >/dev/null 2>&1; then
      echo "  sudo apt-get update && sudo $cmd" >&2
    else
      echo "  su -c 'apt-get update && $cmd'" >&2
    fi
    exit 1
  fi
  echo "setup: installing ${#missing[@]} Debian packages with their dependencies (a few minutes the first time): ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # A package apt has never heard of means its lists are missing or old: update them first.
  updated=no
  for p in "${missing[@]}"; do
    if ! apt-cache show "$p" >/dev/null 2>&1; then
      echo "setup: apt-get update (the package lists do not know $p)"
      apt-get update || { echo "setup: apt-get update failed (see above)" >&2; exit 1; }
      updated=yes
      break
    fi
  done
  # apt's own lines show the progress; a failure stays on the screen above this script's line.
  # Lists that know the package but name a version the mirror no longer has fail the
  # download: one update and a second try mend that.
  if ! apt-get install -y --no-install-recommends "${missing[@]}"; then
    [ $updated = no ] || { echo "setup: apt-get install failed (see above); nothing was built" >&2; exit 1; }
    echo "setup: apt-get install failed (see above); updating the package lists and trying once more"
    apt-get update && apt-get install -y --no-install-recommends "${missing[@]}" ||
      { echo "setup: apt-get install failed (see above); nothing was built" >&2; exit 1; }
  fi
fi
[ ${#targets[@]} -gt 0 ] || exit 0

# The panel alone configures without the tests; the tests switch them on in the same tree.
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DBUILD_TESTING=$testing
elif [ $testing = ON ] && ! grep -q '^BUILD_TESTING:BOOL=ON$' build/CMakeCache.txt; then
  cmake -S . -B build -DBUILD_TESTING=ON
fi
cmake --build build --target "${targets[@]}"

# The operators' locale, made from the sources of the locales package into the build tree,
# so it needs no root and no change to the system: LOCPATH=build/locale LC_ALL=ru_RU.UTF-8.
if [ $testing = ON ] && [ ! -f build/locale/ru_RU.UTF-8/LC_CTYPE ]; then
  mkdir -p build/locale
  localedef -i ru_RU -f UTF-8 build/locale/ru_RU.UTF-8 ||
    { echo "setup: localedef could not make the ru_RU.UTF-8 locale in build/locale" >&2; exit 1; }
fi
