#!/bin/sh
# Builds one text parser's libFuzzer target with clang (ASan and UBSan) and runs it for a
# bounded time on a copy of its starting corpus.
# Usage: CLANGXX=PATH run_fuzzer.sh SOURCE_DIR GENERATED_DIR WORK_DIR TARGET [SECONDS]
# (CLANGXX, the configure's clang++, set by the test entry: never the PATH's)
set -eu
clangxx=${CLANGXX:?CLANGXX names the clang++ to run}
src=$1
generated=$2
work=$3/$4
target=$4
seconds=${5:-30}
# Every configuration file is opened through this one, which keeps its descriptors by the
# stack's rule.
opener="$src/imagelib/services/config_file.cpp $src/imagelib/services/kept_descriptor.cpp"
case $target in
  model_file) sources="$src/backend/binding/model_file.cpp $src/backend/sanei/sanei_debug.cpp $opener" ;;
  usb_ids) sources="$src/backend/binding/usb_ids.cpp $opener" ;;
  driver_conf) sources="$src/driver/support/debug_config.cpp $src/imagelib/services/config_lines.cpp
    $src/imagelib/services/trusted_file.cpp $opener" ;;
  veltro_ini) sources=$(ls "$src"/imagelib/services/*.cpp) ;;
  *) echo "unknown target $target" >&2; exit 2 ;;
esac
rm -rf "$work"
mkdir -p "$work/corpus"
cp "$src/tests/parsers_fuzz/corpus/$target/"* "$work/corpus/"
# shellcheck disable=SC2086
"$clangxx" -std=c++17 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$src" -I"$src/include" -I"$generated" \
  "$src/tests/parsers_fuzz/fuzz_$target.cpp" $sources \
  -ldl -lpthread -o "$work/fuzz_$target"
"$work/fuzz_$target" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=4096 \
  -artifact_prefix="$work/" "$work/corpus"
