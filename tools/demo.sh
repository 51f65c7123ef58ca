#!/usr/bin/env bash
# Installs what is needed, builds, and shows the image library's version line.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPELVOX_BUILD_BENCH=OFF
cmake --build "$build" -j "$(nproc)"
"$build"/imagelib/libVeltro.so.0.0.0_x64_pelvox
