#!/usr/bin/env bash
# Terminal-session throughput: a session streams large outputs through a pseudo-
# terminal while read_pty is polled, as the terminal panel does. Prints MB/s; asserts nothing.
#
#   bench/pty_throughput.sh [MiB per stream, default 64]
#
# Uses the pty_throughput program of the native build (tests/native/programs), building it
# when missing. QLM_BUILD_DIR names the build directory (default: build).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QLM_BUILD_DIR:-$root/build}
bin=${PTY_THROUGHPUT_BIN:-$build/tests/native/pty_throughput}
if [[ ! -x $bin ]]; then
  cmake --build "$build" --target pty_throughput
fi
"$bin" "$@"

# For comparison: the same ASCII stream through util-linux `script`, a plain pseudo-terminal
# reader with no polling and no decoding (when installed).
if command -v script >/dev/null; then
  mib=${1:-64}
  bytes=$((mib * 1024 * 1024))
  start=$(date +%s.%N)
  script -qc "head -c $bytes /dev/zero | tr '\\000' x" /dev/null >/dev/null
  end=$(date +%s.%N)
  awk -v b="$bytes" -v s="$start" -v e="$end" \
    'BEGIN { printf "%-34s %-14s %9.1f MB/s  %8.1f MB in %6.2f s\n", "baseline: script(1), ascii", "blocking read", b / 1e6 / (e - s), b / 1e6, e - s }'
fi
