#!/usr/bin/env bash
# The Windows build of the layers below the window, cross-compiled with mingw-w64 into
# build-windows/, and its native tests run under Wine (ctest, each test program started through
# wine64). Wine gets a throwaway prefix of its own, removed afterwards. Exits non-zero when the
# build or a test fails.
set -euo pipefail
cd "$(dirname "$0")/.."

# -O1: the code is still tested optimised (and GCC's flow warnings stay on), at about two thirds
# of -O3's compile time; this build is only ever run as these tests.
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" >/dev/null
cmake --build build-windows -j"$(nproc)"

WINEPREFIX=$(mktemp -d -t qlm-wine-XXXXXX)
export WINEPREFIX WINEDEBUG=-all
# On the way out: end this prefix's Wine server (and whatever still runs in it), drop the prefix.
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
# The first start lays out the prefix (about ten seconds); the tests start from a ready one.
/usr/lib/wine/wine64 cmd.exe /c exit >/dev/null 2>&1
ctest --test-dir build-windows --output-on-failure -j2 --timeout 900
