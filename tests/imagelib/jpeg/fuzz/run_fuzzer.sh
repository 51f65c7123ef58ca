#!/bin/sh
# Builds the decoder's libFuzzer target with clang (ASan and UBSan) and runs it for a
# bounded time on a copy of the starting corpus. Usage: run_fuzzer.sh SOURCE_DIR WORK_DIR [SECONDS]
set -eu
src=$1
work=$2
seconds=${3:-60}
mkdir -p "$work/corpus"
cp "$src/tests/imagelib/jpeg/fuzz/corpus/"* "$work/corpus/"
clang++ -std=c++17 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$src" -I"$work" \
  "$src/tests/imagelib/jpeg/fuzz/fuzz_jpeg_decoder.cpp" \
  "$src"/imagelib/jpeg/jpg_*.cpp \
  "$src"/imagelib/interface/services/*.cpp \
  -ldl -lpthread -o "$work/fuzz_jpeg_decoder"
"$work/fuzz_jpeg_decoder" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=65536 \
  -artifact_prefix="$work/" "$work/corpus"
