#!/usr/bin/env bash
# Builds the program and starts the panel (on the built-in simulated station unless
# DMM_STATION or DMM_VISA_LIBRARY say otherwise).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
exec build/dmm
