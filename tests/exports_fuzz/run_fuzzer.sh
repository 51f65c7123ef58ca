#!/bin/sh
# Builds the image library and the page exports' libFuzzer target with clang (ASan,
# UBSan and the fuzzer's coverage) in WORK_DIR/build, kept between runs so only what
# changed is rebuilt, and runs the target for a bounded time on a fresh copy of its
# starting corpus. What it finds lands in WORK_DIR as crash-* or timeout-* files.
# A fixed start of the fuzzer's random choices makes the run take the same inputs on every
# machine (a slower machine takes fewer of them), so a failure can be replayed; 0 picks a
# new start each run, for fuzzing beyond what CI takes.
# Building the whole library with clang takes many times the run's own length on a small
# machine, whose time box leaves the run a few seconds: with fewer than 4 cores it is
# skipped (exit 77), and exports_fuzz_mutate alone fuzzes the target there.
# Usage: run_fuzzer.sh SOURCE_DIR WORK_DIR [SECONDS [START]]
# The programs come from the environment, where the test entry puts the configure's: CMAKE,
# CLANG and CLANGXX, and CCACHE (empty: no launcher); never from the PATH.
set -eu
cmake=${CMAKE:?CMAKE names the cmake to run}
clang=${CLANG:?CLANG names the clang to run}
clangxx=${CLANGXX:?CLANGXX names the clang++ to run}
ccache=${CCACHE-}
src=$1
work=$2
seconds=${3:-60}
start=${4:-1}
cores=$(nproc 2>/dev/null || echo 1)
if [ "$cores" -lt 4 ]; then
  echo "skipped on $cores cores: building the library with clang would outlast the run many times"
  exit 77
fi
jobs=${PELVOX_FUZZ_JOBS:-3}
mkdir -p "$work"
# The launcher is always given, empty without ccache, so that a kept build folder does not
# go on with the launcher of an earlier run.
"$cmake" -S "$src" -B "$work/build" -DCMAKE_C_COMPILER="$clang" -DCMAKE_CXX_COMPILER="$clangxx" \
  -DCMAKE_C_COMPILER_LAUNCHER="$ccache" -DCMAKE_CXX_COMPILER_LAUNCHER="$ccache" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link" \
  -DPELVOX_SANITIZE=address -DPELVOX_BUILD_BENCH=OFF -DPELVOX_EXPORTS_LIBFUZZER=ON >"$work/configure.log"
"$cmake" --build "$work/build" -j "$jobs" --target exports_fuzz_libfuzzer >"$work/build.log"
# A fresh copy each run: what one run adds must not make the next one longer.
rm -rf "$work/corpus" "$work"/crash-* "$work"/timeout-* "$work"/oom-*
mkdir -p "$work/corpus"
cp "$src/tests/exports_fuzz/corpus/"* "$work/corpus/"
UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
"$work/build/tests/exports_fuzz/exports_fuzz_libfuzzer" -max_total_time="$seconds" -seed="$start" -rss_limit_mb=2048 \
  -max_len=65536 -timeout=60 -artifact_prefix="$work/" "$work/corpus"
