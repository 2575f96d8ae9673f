#!/usr/bin/env bash
# The SDK contract table against the local Firestore and Realtime Database:
# through the real SDK from Node and from headless Chromium, the client's data
# layer included, and Realtime Database transactions. Extra arguments go to vitest.
set -euo pipefail
cd "$(dirname "$0")/../.."

if [ ! -x node_modules/.bin/vitest ]; then
  echo "contract tests: node_modules is missing; run npm ci first" >&2
  exit 1
fi
chromium="${QLM_CHROMIUM:-/usr/bin/chromium}"
if [ ! -x "$chromium" ]; then
  echo "contract tests: Chromium not found at $chromium (apt-get install chromium, or set QLM_CHROMIUM)" >&2
  exit 1
fi

exec node_modules/.bin/vitest run --config tests/contract/vitest.config.ts "$@"
