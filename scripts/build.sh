#!/usr/bin/env bash
# Builds the web client and the native program into build/ (QLM_CLOUD=local by default).
set -euo pipefail
cd "$(dirname "$0")/.."
local_cloud=ON
[ "${QLM_CLOUD:-local}" = production ] && local_cloud=OFF
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQLM_LOCAL_CLOUD=$local_cloud >/dev/null
cmake --build build -j"$(nproc)"
