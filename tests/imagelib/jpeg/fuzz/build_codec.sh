#!/bin/sh
# Compiles the image library's modules the libFuzzer targets link (clang, ASan, UBSan and
# the fuzzer's coverage) once for all of them, as WORK_DIR/codec.a, the sources side by
# side on the machine's cores. A target takes from the archive only what it calls.
# Usage: CLANGXX=PATH build_codec.sh SOURCE_DIR WORK_DIR
# The sources are listed in WORK_DIR.sources, one a line, written by the configure from
# the modules' own lists, so that a source added to a module is never left out here.
# (CLANGXX, the configure's clang++, set by the test entry: never the PATH's)
set -eu
: "${CLANGXX:?CLANGXX names the clang++ to run}"
src=$1
work=$2
sources=$work.sources
[ -s "$sources" ] || { echo "no list of sources in $sources" >&2; exit 2; }
rm -rf "$work"
mkdir -p "$work/objects"
export src work CLANGXX
# NUL-separated: xargs reads no quotes or blanks of a folder's name.
tr '\n' '\0' < "$sources" |
  xargs -0 -P "$(nproc)" -I{} sh -c '
    object="$work/objects/$(basename "$(dirname "$1")")_$(basename "$1" .cpp).o"
    "$CLANGXX" -std=c++17 -O1 -g -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined \
      -I"$src" -I"$src/include" -c "$1" -o "$object"' sh {}
ar rcs "$work/codec.a" "$work"/objects/*.o
