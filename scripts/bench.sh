#!/usr/bin/env bash
# The benchmark: installs what is missing (with the xterm it compares the terminal with), builds,
# and runs bench/run.ts on a virtual display of its own, printing every figure with its target.
#   scripts/bench.sh [--quick] [--only startup,bridge,session,bundle] [--rounds N] [--starts N] ...
#   scripts/bench.sh bench/terminal-bench.ts [rounds]     one of the other bench/ scripts instead
# The README's "Benchmarks" section explains the options and how to read the table.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${QLM_BENCH_DISPLAY:-}" ]; then
  scripts/setup.sh --bench
  scripts/build.sh
  export QLM_BENCH_DISPLAY=1
  exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$0" "$@"
fi
export NO_AT_BRIDGE=1
script=bench/run.ts
if [[ "${1:-}" == bench/*.ts ]]; then
  script=$1
  shift
fi
exec node --import tsx "$script" "$@"
