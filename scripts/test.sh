#!/usr/bin/env bash
# Sets up everything, builds, and runs every test suite. Exits non-zero when any suite fails.
set -uo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh || exit 1
scripts/build.sh || exit 1

passed=0
failed=0
failed_names=()
run_suite() {
  local name=$1
  shift
  echo
  echo "=== ${name}"
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    failed_names+=("$name")
  fi
}

run_suite "native (ctest)" ctest --test-dir build --output-on-failure -j2 --timeout 600
run_suite "Windows build under Wine (mingw-w64 cross-build, native tests in wine64)" scripts/windows-test.sh
run_suite "fuzz targets (libFuzzer, a few seconds each from their seeds)" scripts/fuzz.sh --brief
run_suite "Debian package (CPack, dpkg-deb, desktop and AppStream validators)" npm run --silent test:package
run_suite "TypeScript type check" npm run --silent typecheck
run_suite "client unit (vitest)" npm run --silent test:unit
run_suite "local Firestore and Realtime Database services" npm run --silent test:devcloud
run_suite "SDK contract against the local services (Node, Chromium, client data layer)" npm run --silent test:contract

# The cloud and end-to-end suites share one local cloud; started here once, stopped at the end.
source scripts/local-cloud.sh
trap stop_local_cloud EXIT
start_local_cloud "$(mktemp)" || exit 1

run_suite "cloud backend (rules table, functions, relay page)" npm run --silent test:cloud
run_suite "end-to-end (real program under Xvfb)" npm run --silent test:e2e
# The journeys a student meets first, again under Wayland: the program in a headless sway.
wayland_journeys=(e2e/signin.test.ts e2e/lobby-chat.test.ts e2e/demo-class.test.ts e2e/terminal.test.ts
  e2e/terminal-tools.test.ts e2e/host.test.ts e2e/class-start.test.ts)
run_suite "end-to-end under Wayland (headless sway: sign-in, lobby, live class, terminal, window, class start)" \
  env QLM_E2E_DISPLAY=wayland npm run --silent test:e2e -- "${wayland_journeys[@]}"

echo
echo "Suites: ${passed} passed, ${failed} failed"
if ((failed)); then
  printf 'Failed suite: %s\n' "${failed_names[@]}"
  exit 1
fi
