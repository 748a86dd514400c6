#!/usr/bin/env bash
# Builds the fuzz target of the kernel line decoder with clang's libFuzzer (plus
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs it for a bounded time.
# A crash, a sanitizer report, a hang (one input over 10 s) or an out-of-memory
# ends it with a non-zero exit code and leaves the input in the build folder.
#
#   scripts/fuzz.sh                 # 30 s
#   FUZZ_SECONDS=300 scripts/fuzz.sh
set -euo pipefail
cd "$(dirname "$0")/.."

out=${FUZZ_BUILD_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-30}
mkdir -p "$out/corpus"

src=src/client
sources=(
  fuzz/line_decoder_fuzz.cpp
  "$src/core/line_decoder.cpp"
  "$src/core/json_line_parser.cpp"
  "$src/core/result_line.cpp"
  "$src/models/core/action.cpp"
  "$src/models/json_io.cpp"
  "$src/models/text_form.cpp"
)

# The records use QString (Qt Core); enums.h names QColor (Qt Gui headers only).
qt_flags=$(pkg-config --cflags Qt6Core Qt6Gui)
qt_libs=$(pkg-config --libs Qt6Core)

# shellcheck disable=SC2086
clang++ -std=c++20 -O1 -g -fPIC -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -DQT_NO_KEYWORDS -I"$src" $qt_flags \
  "${sources[@]}" $qt_libs -o "$out/line_decoder_fuzz"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# New inputs go to the build folder's corpus; the seeds in fuzz/corpus stay as they are.
"$out/line_decoder_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
  -dict=fuzz/line_decoder.dict -artifact_prefix="$out/" -print_final_stats=1 \
  "$out/corpus" fuzz/corpus
