#!/usr/bin/env bash
# The cloud suite: the callable functions, the relay page in headless Chromium and the
# local cloud's own pieces, through the real SDK. Starts the local cloud unless one is
# already running, and stops only what it started.
set -euo pipefail
cd "$(dirname "$0")/.."
exec npx vitest run --config cloud/test/vitest.config.ts "$@"
