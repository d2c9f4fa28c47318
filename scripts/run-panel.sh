#!/usr/bin/env bash
# Builds the program with its libraries and help, and dmm-read beside it, then starts the
# panel: on the built-in simulated station unless DMM_STATION or DMM_VISA_LIBRARY say
# otherwise.
set -euo pipefail

# The settings name files as seen from where the script was started, not from the
# repository root it changes to. A bare library name stays a name for the library search.
for var in DMM_STATION DMM_VISA_TRACE DMM_VISA_LIBRARY; do
  value=${!var-}
  case "$var=$value" in
    *= | *=/*) ;;                                  # unset, empty or absolute
    DMM_VISA_LIBRARY=*/* | DMM_STATION=* | DMM_VISA_TRACE=*) export "$var=$PWD/$value" ;;
  esac
done

cd "$(dirname "$0")/.."
scripts/setup.sh panel
exec build/dmm
