#!/usr/bin/env bash
# Sets up, builds with AddressSanitizer and UndefinedBehaviorSanitizer, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${BUILD_DIR:-build-asan}
export CCACHE_NOHASHDIR=true CCACHE_BASEDIR=$PWD
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DNORVALE_SANITIZE=ON -DNORVALE_BUILD_TESTS=ON -DNORVALE_SHARED_LIB=ON
cmake --build "$build" -j "$(nproc)"
bash scripts/check-windows-sources.sh
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_init_order=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1:suppressions=$PWD/scripts/ubsan.supp}
export QT_QPA_PLATFORM=offscreen
"$build/bin/norvale_gallery" "$build/gallery"
# The fuzz targets (kernel line decoder, helper request codec and /start body) under libFuzzer,
# each for a short bounded time.
FUZZ_SECONDS=${FUZZ_SECONDS:-20} bash scripts/fuzz.sh > "$build/fuzz.log" 2>&1 || { tail -50 "$build/fuzz.log"; exit 1; }
grep -E '^== |Done [0-9]+ runs' "$build/fuzz.log" | paste -d' ' - - | sed 's/^== /fuzz: /'
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300
