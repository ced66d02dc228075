#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test under Wine on a virtual display.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/setup.sh"
"$root/scripts/build.sh"

source "$root/scripts/wine-session.sh"
trap wine_session_stop EXIT
wine_session_start --virtual-display

ctest --test-dir "${ZP_BUILD_DIR:-$root/build}" --output-on-failure -j "$(nproc)" "$@"
