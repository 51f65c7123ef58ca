#!/bin/sh
# Compiles the codec and the image library's services once for every libFuzzer target of
# the codec (clang, ASan, UBSan and the fuzzer's coverage), as WORK_DIR/codec.a, the
# sources side by side on the machine's cores.
# Usage: CLANGXX=PATH build_codec.sh SOURCE_DIR WORK_DIR
# (CLANGXX, the configure's clang++, set by the test entry: never the PATH's)
set -eu
: "${CLANGXX:?CLANGXX names the clang++ to run}"
src=$1
work=$2
rm -rf "$work"
mkdir -p "$work/objects"
export src work CLANGXX
# NUL-separated: xargs reads no quotes or blanks of a folder's name.
printf '%s\0' "$src"/imagelib/jpeg/jpg_*.cpp "$src"/imagelib/services/*.cpp |
  xargs -0 -P "$(nproc)" -I{} sh -c '
    object="$work/objects/$(basename "$(dirname "$1")")_$(basename "$1" .cpp).o"
    "$CLANGXX" -std=c++17 -O1 -g -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined \
      -I"$src" -I"$src/include" -c "$1" -o "$object"' sh {}
ar rcs "$work/codec.a" "$work"/objects/*.o
