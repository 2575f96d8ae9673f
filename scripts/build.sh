#!/usr/bin/env bash
# Builds the web client and the native program into build/ (QLM_CLOUD=local by default):
# everything, or only the targets named as arguments (e.g. qlm-student).
set -euo pipefail
cd "$(dirname "$0")/.."
local_cloud=ON
[ "${QLM_CLOUD:-local}" = production ] && local_cloud=OFF
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQLM_LOCAL_CLOUD=$local_cloud >/dev/null
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build build -j"$(nproc)" "${targets[@]}"
