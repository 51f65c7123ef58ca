#!/usr/bin/env bash
# Installs what is needed, builds, and scans a page from the emulated scanner with the
# SANE front end "scanimage" into an image file: demo-scan.png in the build folder (or
# demo-scan.pnm when ImageMagick cannot convert it).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPELVOX_BUILD_BENCH=OFF
# Only what the scan needs, not the tests (target demo_parts).
cmake --build "$build" -j "$(nproc)" --target demo_parts
build=$(cd "$build" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The SANE loader reads its own configuration folder; the backend finds the driver and
# image libraries of the build tree, and the stand-in libusb puts the emulated scanner
# with one sheet of text on the bus.
echo "pelvox_adv" > "$work/dll.conf"
cp "$build/conf/DeviceList_pelvox.conf" "$work/"
cat > "$work/scanner.profile" <<'PROFILE'
device serial=PVXDEMO-0001
sheets count=1 sides=simplex front=text
PROFILE
export SANE_CONFIG_DIR=$work
export PELVOX_EMULATOR_PROFILE=$work/scanner.profile
export LD_LIBRARY_PATH="$build/backend:$build/driver:$build/imagelib:$build/emulator-lib"

scanimage -L
scanimage --format=pnm --source "ADF Front" --mode Gray --resolution 200 -x 210 -y 297 \
  -o "$work/scan.pnm"
if convert "$work/scan.pnm" "$build/demo-scan.png" 2>/dev/null; then
  echo "Scanned page: $build/demo-scan.png"
else
  cp "$work/scan.pnm" "$build/demo-scan.pnm"
  echo "Scanned page: $build/demo-scan.pnm"
fi
