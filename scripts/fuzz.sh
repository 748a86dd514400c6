#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer (plus AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time: the kernel line decoder of the
# client, and the helper service's HTTP/1.1 request codec and POST /start body reader.
# A crash, a sanitizer report, a hang (one input over 10 s) or an out-of-memory ends it with a
# non-zero exit code and leaves the input in the build folder.
#
#   scripts/fuzz.sh                      # 20 s each
#   FUZZ_SECONDS=300 scripts/fuzz.sh     # each target
#   scripts/fuzz.sh http1_request        # one target
set -euo pipefail
cd "$(dirname "$0")/.."

out=${FUZZ_BUILD_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-20}
flags=(-std=c++20 -O1 -g -fPIC -fno-omit-frame-pointer
       -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# run <target> <seed folder> <dictionary> <max input length>
run() {
  local target=$1 seeds=$2 dict=$3 max_len=$4
  mkdir -p "$out/corpus_$target"
  # New inputs go to the build folder's corpus; the seeds stay as they are.
  "$out/${target}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" \
    -dict="$dict" -artifact_prefix="$out/${target}-" -print_final_stats=1 \
    "$out/corpus_$target" "$seeds"
}

line_decoder() {
  local src=src/client
  # The records use QString (Qt Core); enums.h names QColor (Qt Gui headers only).
  local qt_flags qt_libs
  qt_flags=$(pkg-config --cflags Qt6Core Qt6Gui)
  qt_libs=$(pkg-config --libs Qt6Core)
  # shellcheck disable=SC2086
  clang++ "${flags[@]}" -DQT_NO_KEYWORDS -I"$src" $qt_flags \
    fuzz/line_decoder_fuzz.cpp "$src/core/line_decoder.cpp" "$src/core/json_line_parser.cpp" \
    "$src/core/result_line.cpp" "$src/models/core/action.cpp" "$src/base/json_io.cpp" "$src/base/json_parse.cpp" \
    "$src/models/text_form.cpp" $qt_libs -o "$out/line_decoder_fuzz"
  run line_decoder fuzz/corpus fuzz/line_decoder.dict 16384
}

http1_request() {
  local src=src/service
  clang++ "${flags[@]}" -I"$src" fuzz/http1_request_fuzz.cpp "$src/hub/http1_codec.cpp" \
    "$src/hub/http_message.cpp" -o "$out/http1_request_fuzz"
  run http1_request fuzz/corpus_http1_request fuzz/http1_request.dict 8192
}

start_params() {
  local src=src/service
  clang++ "${flags[@]}" -I"$src" fuzz/start_params_fuzz.cpp "$src/hub/start_params_reader.cpp" \
    "$src/common/utf8.cpp" -o "$out/start_params_fuzz"
  run start_params fuzz/corpus_start_params fuzz/start_params.dict 4096
}

mkdir -p "$out"
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(line_decoder http1_request start_params)
for target in "${targets[@]}"; do
  case $target in
    line_decoder | http1_request | start_params) echo "== $target"; "$target" ;;
    *) echo "unknown fuzz target: $target" >&2; exit 2 ;;
  esac
done
