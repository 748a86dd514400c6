#!/usr/bin/env bash
# Cross-builds the Windows helper service, a static lumvikHelperService.exe, with mingw-w64.
# Usage: scripts/build-windows-helper.sh [<build folder>] [<cmake option>...]
#   e.g. scripts/build-windows-helper.sh build-windows -DLUMVIK_ALLOWED_SHA256=<64 hex digits>
# Without LUMVIK_ALLOWED_SHA256 the helper allows a placeholder digest that no program has.
# The result is <build folder>/bin/lumvikHelperService.exe.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-windows}
[ $# -gt 0 ] && shift
cmake -S "$root/src/service" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" "$@"
cmake --build "$build" -j "$(nproc)"
