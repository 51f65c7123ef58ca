#!/bin/sh
# Builds one text parser's libFuzzer target with clang (ASan and UBSan) and runs it for a
# bounded time on a copy of its starting corpus.
# Usage: CLANGXX=PATH run_fuzzer.sh SOURCE_DIR GENERATED_DIR WORK_DIR TARGET [SECONDS [CODEC]]
# (CLANGXX, the configure's clang++, set by the test entry: never the PATH's; CODEC,
# build_codec.sh's folder, whose codec.a holds the image library's services every target
# links, built there first where it is missing)
set -eu
clangxx=${CLANGXX:?CLANGXX names the clang++ to run}
src=$1
generated=$2
work=$3/$4
target=$4
seconds=${5:-30}
codec=${6:-$work/../codec}
# The target's own sources, one argument each (a folder's name may hold blanks); the
# services (every configuration file is opened through their opener, which keeps its
# descriptors by the stack's rule) come from the codec's build.
case $target in
  model_file) set -- "$src/backend/binding/model_file.cpp" "$src/backend/sanei/sanei_debug.cpp" ;;
  usb_ids) set -- "$src/backend/binding/usb_ids.cpp" ;;
  driver_conf) set -- "$src/driver/support/debug_config.cpp" ;;
  veltro_ini) set -- ;;
  *) echo "unknown target $target" >&2; exit 2 ;;
esac
[ -f "$codec/codec.a" ] || sh "$src/tests/imagelib/jpeg/fuzz/build_codec.sh" "$src" "$codec"
rm -rf "$work"
mkdir -p "$work/corpus"
cp "$src/tests/parsers_fuzz/corpus/$target/"* "$work/corpus/"
"$clangxx" -std=c++17 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$src" -I"$src/include" -I"$generated" \
  "$src/tests/parsers_fuzz/fuzz_$target.cpp" "$@" "$codec/codec.a" \
  -ldl -lpthread -o "$work/fuzz_$target"
"$work/fuzz_$target" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=4096 \
  -artifact_prefix="$work/" "$work/corpus"
