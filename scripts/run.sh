#!/usr/bin/env bash
# Sets up, builds, and starts the client against the stand-in kernel.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNORVALE_BUILD_TESTS=OFF
cmake --build "$build" -j "$(nproc)"
exec "$build/bin/norvale" "$@"
