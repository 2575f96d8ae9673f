#!/usr/bin/env bash
# Tests of the local Firestore and Realtime Database: unit tests of the pure
# logic, HTTP/WebSocket and command-line tests, and the SDK contract table run
# from Node and from headless Chromium. Extra arguments go to vitest.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ ! -x node_modules/.bin/vitest ]; then
  echo "devcloud tests: node_modules is missing; run npm ci first" >&2
  exit 1
fi
chromium="${QLM_CHROMIUM:-/usr/bin/chromium}"
if [ ! -x "$chromium" ]; then
  echo "devcloud tests: Chromium not found at $chromium (apt-get install chromium, or set QLM_CHROMIUM)" >&2
  exit 1
fi

exec node_modules/.bin/vitest run --config devcloud/vitest.config.ts "$@"
