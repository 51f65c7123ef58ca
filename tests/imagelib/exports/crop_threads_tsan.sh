#!/bin/sh
# Builds the image library and the crop threads test with ThreadSanitizer
# (PELVOX_SANITIZE=thread) in WORK_DIR/build, kept between runs so only what changed is
# rebuilt, and runs the test: a race between two threads' crop calls fails it. Building
# the whole library takes many minutes on a small machine: with fewer than 4 cores, or a
# compiler that cannot build with ThreadSanitizer, it is skipped (exit 77).
# Usage: crop_threads_tsan.sh SOURCE_DIR WORK_DIR
# The programs come from the environment, where the test entry puts the configure's: CMAKE,
# CC and CXX, and CCACHE (empty: no launcher); never from the PATH.
set -eu
cmake=${CMAKE:?CMAKE names the cmake to run}
cc=${CC:?CC names the C compiler}
cxx=${CXX:?CXX names the C++ compiler}
ccache=${CCACHE-}
src=$1
work=$2
cores=$(nproc 2>/dev/null || echo 1)
if [ "$cores" -lt 4 ]; then
  echo "skipped on $cores cores: building the library with ThreadSanitizer would take too long"
  exit 77
fi
mkdir -p "$work"
if ! echo 'int main() { return 0; }' | "$cxx" -x c++ -fsanitize=thread -o "$work/probe" - 2>/dev/null; then
  echo "skipped: $cxx cannot build with ThreadSanitizer"
  exit 77
fi
jobs=${PELVOX_TSAN_JOBS:-3}
"$cmake" -S "$src" -B "$work/build" -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_C_COMPILER_LAUNCHER="$ccache" -DCMAKE_CXX_COMPILER_LAUNCHER="$ccache" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DPELVOX_SANITIZE=thread -DPELVOX_BUILD_BENCH=OFF >"$work/configure.log"
"$cmake" --build "$work/build" -j "$jobs" --target veltro_crop_threads_tests >"$work/build.log"
TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1} \
  "$work/build/tests/imagelib/exports/veltro_crop_threads_tests"
