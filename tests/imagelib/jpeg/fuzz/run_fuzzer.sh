#!/bin/sh
# Builds one of the codec's libFuzzer targets with clang (ASan and UBSan) against the codec
# that build_codec.sh compiled (built first where CODEC is missing) and runs it for a
# bounded time on a copy of its starting corpus.
# Usage: run_fuzzer.sh SOURCE_DIR WORK_DIR CODEC [SECONDS [TARGET [CORPUS]]]
# CODEC is build_codec.sh's folder; TARGET defaults to fuzz_jpeg_decoder, CORPUS (a folder
# beside the target) to corpus. CLANGXX names the configure's clang++ (set by the test
# entry: never the PATH's).
set -eu
clangxx=${CLANGXX:?CLANGXX names the clang++ to run}
src=$1
work=$2
codec=$3
seconds=${4:-60}
target=${5:-fuzz_jpeg_decoder}
corpus=${6:-corpus}
here="$src/tests/imagelib/jpeg/fuzz"
[ -f "$codec/codec.a" ] || sh "$here/build_codec.sh" "$src" "$codec"
# A fresh copy each run: what one run adds must not make the next one longer.
rm -rf "$work"
mkdir -p "$work/corpus"
cp "$here/$corpus/"* "$work/corpus/"
"$clangxx" -std=c++17 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$src" -I"$src/include" -I"$work" \
  "$here/$target.cpp" "$codec/codec.a" \
  -ljpeg -ldl -lpthread -o "$work/$target"
"$work/$target" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=65536 \
  -artifact_prefix="$work/" "$work/corpus"
