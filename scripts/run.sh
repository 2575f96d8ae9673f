#!/usr/bin/env bash
# Sets up, builds and runs the program against the local cloud on this machine (started here
# unless one is already running; stopped again when the program closes).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/build.sh

cloud_pid=
if ! npx tsx -e 'import("./devcloud/local-cloud.ts").then(async (m) => process.exit((await m.localCloudRunning()) ? 0 : 1))'; then
  mkdir -p build
  npx tsx devcloud/local-cloud.ts >build/local-cloud.log 2>&1 &
  cloud_pid=$!
  trap '[ -n "$cloud_pid" ] && kill -INT $cloud_pid 2>/dev/null; wait 2>/dev/null' EXIT
  npx tsx scripts/wait-for-cloud.ts || { cat build/local-cloud.log; exit 1; }
fi
echo "Local cloud: sign-in links arrive in the mailbox at http://127.0.0.1:5050/mailbox"
echo "Enrolled demo student: student@example.com"
./build/src/qlm-student "$@"
