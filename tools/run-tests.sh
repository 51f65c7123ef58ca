#!/usr/bin/env bash
# Installs what is needed, builds under AddressSanitizer and UndefinedBehaviorSanitizer
# and runs the whole test suite. The benchmarks are compiled with it, so that they keep
# building, but not run, and so is the glyph data generator, whose output the suite checks
# against the committed data. Prints how long each step before the tests took.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-asan}
jobs=$(nproc)
step_start=$SECONDS
step_done() {
  echo "run-tests: $1 took $((SECONDS - step_start)) s"
  step_start=$SECONDS
}

bash tools/install-deps.sh test
step_done "installing packages"
# -O1 with line tables keeps the sanitizer build quick on small machines and its reports
# readable.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELVOX_SANITIZE=address \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" \
  -DPELVOX_BUILD_BENCH=ON -DPELVOX_BUILD_GLYPH_TEMPLATES=ON
cmake --build "$build" -j "$jobs"
step_done "building on $jobs cores"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# ctest's closing lines end the output: its summary and "Total Test time (real)".
exec ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600
