#!/usr/bin/env bash
# End-to-end journeys through the real program under a virtual display.
# Needs the program built (build/src/qlm-student or $QLM_BINARY) and, for the sign-in
# journeys, the local cloud (started here when not already running).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$0" "$@"
fi
export NO_AT_BRIDGE=1
files=("$@")
[ ${#files[@]} -gt 0 ] || files=(e2e/*.test.ts)
exec node --import tsx --test --test-concurrency=1 --test-reporter=spec "${files[@]}"
