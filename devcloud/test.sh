#!/usr/bin/env bash
# Tests of the local Firestore and Realtime Database: unit tests of the pure
# logic, and HTTP/WebSocket and command-line tests. Extra arguments go to vitest.
# (The SDK contract against these services runs from tests/contract/.)
set -euo pipefail
cd "$(dirname "$0")/.."

if [ ! -x node_modules/.bin/vitest ]; then
  echo "devcloud tests: node_modules is missing; run npm ci first" >&2
  exit 1
fi

exec node_modules/.bin/vitest run --config devcloud/vitest.config.ts "$@"
