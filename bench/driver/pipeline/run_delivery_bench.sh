#!/bin/sh
# Usage: run_delivery_bench.sh BUILD_FOLDER [benchmark options]
# Runs the page delivery benchmark with the emulator's stand-in libusb.
build="${1:?build folder}"
shift
LD_LIBRARY_PATH="$build/emulator-lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
  exec "$build/bench/driver/pipeline/bench_page_delivery" "$@"
