#!/usr/bin/env bash
# Runs the bridge decoder fuzz target with libFuzzer for a while (default 300 s).
#   scripts/fuzz.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
command -v clang++ >/dev/null || { echo "clang++ is needed: apt-get install clang" >&2; exit 1; }
sanitize="-fsanitize=fuzzer-no-link,address,undefined"
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DQLM_FUZZ=ON -DQLM_BUILD_TESTS=OFF -DCMAKE_CXX_FLAGS="$sanitize" >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target bridge_decode_fuzz
mkdir -p build-fuzz/corpus
for seed in '{}' '{"id":1}' '{"cols":80,"rows":24}' '{"cols":70000,"rows":-1}' '{"id":1,"data":"ls\n"}' \
  '{"program":"ls","args":["-l"]}' '{"context":"","history":[{"role":"user","content":"q"}],"question":"q"}' \
  '{"pid":4294967295}' '[1,2]' 'null' '"x"' '{"history":[{"role":1}]}'; do
  printf '%s' "$seed" > "build-fuzz/corpus/$(printf '%s' "$seed" | sha1sum | cut -c1-12)"
done
./build-fuzz/tests/fuzz/bridge_decode_fuzz -max_total_time="$seconds" -max_len=4096 -timeout=5 build-fuzz/corpus
