#!/usr/bin/env bash
# Sets up, builds and runs the program against the local cloud on this machine (started here
# unless one is already running; stopped again when the program closes).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/build.sh qlm-student

source scripts/local-cloud.sh
if ! node --import tsx -e 'import("./devcloud/start.ts").then(async (m) => process.exit((await m.localCloudRunning()) ? 0 : 1))'; then
  mkdir -p build
  trap stop_local_cloud EXIT
  start_local_cloud build/local-cloud.log
fi
echo "Local cloud: sign-in links arrive in the mailbox at $(node --import tsx -e 'import("./devcloud/config.ts").then((m) => console.log(m.LOCAL_CLOUD_URLS.mailbox))')"
echo "Enrolled demo student: student@example.com"
./build/src/qlm-student "$@"
