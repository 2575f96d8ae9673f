#!/usr/bin/env bash
# End-to-end journeys through the real program on a display of their own: X11 under Xvfb (the
# default), or Wayland in a headless sway with QLM_E2E_DISPLAY=wayland (e2e/headless-sway.sh),
# where the program draws through GTK's Wayland back end and tests that only X11 can run skip.
# Needs the program built (build/src/qlm-student or $QLM_BINARY) and, for the sign-in
# journeys, the local cloud (started here when not already running).
#   [QLM_E2E_DISPLAY=x11|wayland] e2e/run.sh [journey.test.ts…]
set -euo pipefail
cd "$(dirname "$0")/.."

case "${QLM_E2E_DISPLAY:=x11}" in
  x11)
    if [ -z "${DISPLAY:-}" ]; then
      exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$0" "$@"
    fi
    export GDK_BACKEND=x11
    ;;
  wayland)
    if [ -z "${QLM_E2E_WAYLAND_SESSION:-}" ]; then
      export QLM_E2E_WAYLAND_SESSION=1
      exec e2e/headless-sway.sh "$0" "$@"
    fi
    export GDK_BACKEND=wayland
    unset DISPLAY
    ;;
  *)
    echo "e2e/run.sh: QLM_E2E_DISPLAY is x11 or wayland, not ${QLM_E2E_DISPLAY}" >&2
    exit 2
    ;;
esac
export QLM_E2E_DISPLAY NO_AT_BRIDGE=1
files=("$@")
[ ${#files[@]} -gt 0 ] || files=(e2e/*.test.ts)
exec node --import tsx --test --test-concurrency=1 --test-reporter=spec "${files[@]}"
