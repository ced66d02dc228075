#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program. Without a display it runs on a virtual
# one: with no arguments for 30 seconds, saving the last frame to build/run-screenshot.png, and
# always under a time limit, since nobody could close its window.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/setup.sh"
"$root/scripts/build.sh"

source "$root/scripts/wine-session.sh"
build="${ZP_BUILD_DIR:-$root/build}"
headless=""
[ -n "${DISPLAY:-}" ] || headless=1
trap wine_session_stop EXIT
wine_session_start

if [ -n "$headless" ]; then
  if [ $# -eq 0 ]; then
    set -- --seconds 30 --screenshot "$(winepath -w "$build/run-screenshot.png")"
    echo "No display: running for 30 s on a virtual one; the last frame goes to $build/run-screenshot.png"
  fi
  timeout 300 wine "$build/ZendrelPelmor.exe" "$@"
else
  wine "$build/ZendrelPelmor.exe" "$@"
fi
