#!/usr/bin/env bash
# Builds the program with its libraries and help, then starts the panel: on the built-in
# simulated station unless DMM_STATION or DMM_VISA_LIBRARY say otherwise.
set -euo pipefail

# The settings name files as seen from where the script was started, not from the
# repository root it changes to. A bare library name stays a name for the library search.
for var in DMM_STATION DMM_VISA_TRACE DMM_VISA_LIBRARY; do
  value=${!var-}
  [ -n "$value" ] && [ "${value#/}" = "$value" ] || continue
  [ $var != DMM_VISA_LIBRARY ] || [ "${value#*/}" != "$value" ] || continue
  export "$var=$PWD/$value"
done

cd "$(dirname "$0")/.."
scripts/setup.sh panel
exec build/dmm
