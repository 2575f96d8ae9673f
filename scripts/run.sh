#!/usr/bin/env bash
# The demo in one command: installs what is missing, builds the program, starts the local cloud
# with the demo courses (unless one is already running), prints who can sign in and how to drive
# the live class, and runs the program. Closing the program's window, Ctrl+C, or ending this
# script stops the program and the local cloud it started.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "scripts/run.sh: no display (DISPLAY or WAYLAND_DISPLAY is not set): run it from a desktop session." >&2
  exit 1
fi

scripts/setup.sh
scripts/build.sh qlm-student

source scripts/local-cloud.sh
program_pid=
stop_everything() {
  trap - INT TERM HUP
  if [ -n "$program_pid" ]; then
    kill -TERM "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
    program_pid=
  fi
  if [ -n "${LOCAL_CLOUD_PID:-}" ]; then
    echo "Stopping the local cloud…"
    stop_local_cloud
  fi
}
trap stop_everything EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

mkdir -p build
if node --import tsx -e 'import("./devcloud/start.ts").then(async (m) => process.exit((await m.localCloudRunning()) ? 0 : 1))'; then
  echo "Using the local cloud that is already running (it keeps running after the program closes)."
else
  echo "Starting the local cloud with the demo courses (up to a minute; log: build/local-cloud.log)…"
  start_local_cloud build/local-cloud.log
fi

node --import tsx devcloud/demo-guide.ts
echo "Close the program's window, or press Ctrl+C here, to stop."

# In the background so that the traps above run at once on a signal; a background program of a
# script ignores Ctrl+C itself, and stop_everything ends it.
./build/src/qlm-student "$@" &
program_pid=$!
status=0
wait "$program_pid" || status=$?
program_pid=
echo "The program has closed."
exit "$status"
