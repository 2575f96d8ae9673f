#!/usr/bin/env bash
# Builds the Debian package qlm-student_<version>_<arch>.deb with CPack from the build in build/,
# for the cloud flavour the build is configured with (QLM_CLOUD=production for a production
# build, as scripts/build.sh). Prints the package's path.
# Usage: scripts/package.sh [output folder]    (default: build/package)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/package}
scripts/build.sh qlm-student >&2
work=build/cpack
rm -rf "$work"
cpack --config build/CPackConfig.cmake -B "$work" >&2
mkdir -p "$out"
package=$(find "$work" -maxdepth 1 -name 'qlm-student_*.deb' -print -quit)
[ -n "$package" ] || { echo "CPack made no package" >&2; exit 1; }
mv "$package" "$out/"
echo "$out/$(basename "$package")"
