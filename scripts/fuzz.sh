#!/usr/bin/env bash
# Runs the libFuzzer targets of tests/fuzz under the address and undefined-behaviour sanitizers,
# one after the other: every target, or the ones named, for the given seconds each.
#   scripts/fuzz.sh [seconds] [target...]   seconds: default 300
#   scripts/fuzz.sh --brief [target...]     a few seconds each from the seed corpus alone (the test command)
# Targets: bridge_decode oauth_request ta_reply content_path pty_utf8.
# Each target starts from its seeds in tests/fuzz/corpus/<target>; the inputs it finds are kept
# in build-fuzz/corpus/<target> for the next run, a failing input in build-fuzz/failures/.
# Prints, per target, the inputs run; exits non-zero when any target failed.
set -euo pipefail
cd "$(dirname "$0")/.."

all_targets=(bridge_decode oauth_request ta_reply content_path pty_utf8)
declare -A max_len=([bridge_decode]=4096 [oauth_request]=9000 [ta_reply]=8192 [content_path]=1024 [pty_utf8]=8192)
seconds=300
brief=false
targets=()
for arg in "$@"; do
  if [[ $arg == --brief ]]; then
    brief=true
    seconds=4
  elif [[ $arg =~ ^[0-9]+$ ]]; then
    seconds=$arg
  elif [[ -v "max_len[$arg]" ]]; then
    targets+=("$arg")
  else
    echo "Unknown fuzz target '$arg'; the targets are: ${all_targets[*]}" >&2
    exit 2
  fi
done
((${#targets[@]})) || targets=("${all_targets[@]}")

command -v clang++ >/dev/null || { echo "clang++ is needed: scripts/setup.sh installs it" >&2; exit 1; }
sanitize="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DQLM_FUZZ=ON -DQLM_BUILD_TESTS=OFF -DCMAKE_CXX_FLAGS="$sanitize" >/dev/null
build_targets=()
for target in "${targets[@]}"; do build_targets+=(--target "${target}_fuzz"); done
mkdir -p build-fuzz/failures build-fuzz/logs
if ! cmake --build build-fuzz -j"$(nproc)" "${build_targets[@]}" >build-fuzz/logs/build.log 2>&1; then
  tail -n 60 build-fuzz/logs/build.log
  exit 1
fi

failed=()
for target in "${targets[@]}"; do
  if $brief; then
    work=$(mktemp -d)  # nothing learnt before: the seeds alone
  else
    work=build-fuzz/corpus/$target
    mkdir -p "$work"
  fi
  log=build-fuzz/logs/$target.log
  if "build-fuzz/tests/fuzz/${target}_fuzz" -max_total_time="$seconds" -max_len="${max_len[$target]}" -timeout=10 \
    -print_final_stats=1 -artifact_prefix="build-fuzz/failures/$target-" "$work" "tests/fuzz/corpus/$target" \
    >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "$target: ${runs:-?} inputs in ${seconds} s, none failed"
  else
    failed+=("$target")
    echo "$target: FAILED; the end of $log:"
    tail -n 40 "$log"
  fi
  if $brief; then rm -rf "$work"; fi
done
if ((${#failed[@]})); then
  echo "Failed fuzz targets: ${failed[*]} (failing inputs in build-fuzz/failures/)" >&2
  exit 1
fi
