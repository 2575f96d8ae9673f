# Sourced by run.sh and test.sh: the local cloud in the background, in a process group of its
# own, stopped in order (SIGINT to its main process) and, failing that, by force.

start_local_cloud() {
  local log=$1
  setsid node --import tsx devcloud/local-cloud.ts >"$log" 2>&1 &
  LOCAL_CLOUD_PID=$!
  if ! node --import tsx scripts/wait-for-cloud.ts "$LOCAL_CLOUD_PID"; then
    cat "$log"
    return 1
  fi
}

stop_local_cloud() {
  [ -n "${LOCAL_CLOUD_PID:-}" ] || return 0
  kill -INT "$LOCAL_CLOUD_PID" 2>/dev/null
  for _ in $(seq 1 60); do
    kill -0 "$LOCAL_CLOUD_PID" 2>/dev/null || break
    sleep 0.5
  done
  kill -KILL -- "-$LOCAL_CLOUD_PID" 2>/dev/null
  wait "$LOCAL_CLOUD_PID" 2>/dev/null
  LOCAL_CLOUD_PID=
}
