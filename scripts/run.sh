#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program. Without a display it runs on a virtual
# one, under a time limit, since nobody could close its window.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/setup.sh"
"$root/scripts/build.sh"

source "$root/scripts/wine-session.sh"
headless=""
[ -n "${DISPLAY:-}" ] || headless=1
trap wine_session_stop EXIT
wine_session_start

if [ -n "$headless" ]; then
  timeout 120 wine "${ZP_BUILD_DIR:-$root/build}/ZendrelPelmor.exe" "$@"
else
  wine "${ZP_BUILD_DIR:-$root/build}/ZendrelPelmor.exe" "$@"
fi
