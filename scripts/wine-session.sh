# Sourced by the scripts that run Windows programs: a Wine prefix of the project's own, a virtual
# X display, and a persistent wineserver, all ended by wine_session_stop.
root=${root:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
export WINEPREFIX="${ZP_BUILD_DIR:-$root/build}/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64

wine_session_xvfb_pid=""

wine_session_start() {
  if [ "${1:-}" = "--virtual-display" ] || [ -z "${DISPLAY:-}" ]; then
    local n=90
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
    wine_session_xvfb_pid=$!
    export DISPLAY=":$n"
    for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  fi
  mkdir -p "$WINEPREFIX"
  # Detached from the caller's pipes, so no Wine background process holds a test runner's output.
  wineserver -p </dev/null >/dev/null 2>&1 || true
  wine wineboot </dev/null >/dev/null 2>&1 || true
  # Wine links the user's Pictures to the Linux home; the program's screenshots (and the tests')
  # stay inside the prefix instead.
  local pictures
  for pictures in "$WINEPREFIX"/drive_c/users/*/Pictures; do
    if [ -L "$pictures" ]; then rm "$pictures" && mkdir "$pictures"; fi
  done
}

wine_session_stop() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
  if [ -n "$wine_session_xvfb_pid" ]; then
    kill "$wine_session_xvfb_pid" 2>/dev/null || true
    wait "$wine_session_xvfb_pid" 2>/dev/null || true
  fi
}
