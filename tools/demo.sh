#!/usr/bin/env bash
# Installs what is needed, builds, and scans a page from the emulated scanner with the
# SANE front end "scanimage" into an image file: demo-scan.png in the build folder (or
# demo-scan.pnm when ImageMagick cannot convert it). The page is rendered as a scanner
# would see it: an A5 sheet printed with text, with paper texture, lying slightly skewed
# on the feeder's gray backing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh demo
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPELVOX_BUILD_BENCH=OFF
# Only what the scan needs, not the tests (target demo_parts).
cmake --build "$build" -j "$(nproc)" --target demo_parts
build=$(cd "$build" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The second page of the skew set: an A5 sheet turned 0.3 degrees on gray backing, at
# 150 dpi (the .truth file beside it says how it lies).
"$build/tests/pages/synth/make_pages" --out "$work/pages" --family deskew --per-family 2 --salt 1
page=$(ls "$work"/pages/*-0001.p[gp]m)
dpi=$(awk '$1 == "dpi" { print $2 }' "${page%.*}.truth")
# The scan area is the rendered window's size, cut to the micrometre so that it is never
# wider than the page: a wider area shows the emulator's black backing beside it.
mm() { awk -v p="$1" -v dpi="$dpi" 'BEGIN { printf "%.3f", int(p * 25400 / dpi) / 1000 }'; }
read -r width height < <(awk '$1 == "size" { print $2, $3 }' "${page%.*}.truth")

# The SANE loader reads its own configuration folder; the backend finds the driver and
# image libraries of the build tree, and the stand-in libusb puts the emulated scanner
# with the rendered sheet in its feeder on the bus.
echo "pelvox_adv" > "$work/dll.conf"
cp "$build/conf/DeviceList_pelvox.conf" "$work/"
cat > "$work/scanner.profile" <<PROFILE
device serial=PVXDEMO-0001
sheets count=1 sides=simplex front=centred:$page@$dpi
PROFILE
export SANE_CONFIG_DIR=$work
export PELVOX_EMULATOR_PROFILE=$work/scanner.profile
export LD_LIBRARY_PATH="$build/backend:$build/driver:$build/imagelib:$build/emulator-lib"

scanimage -L
# The area of the rendered feeder window, centred on the feeder as the sheet lies.
scanimage --format=pnm --source "ADF Front" --mode Color --resolution "$dpi" \
  -x "$(mm "$width")" -y "$(mm "$height")" -o "$work/scan.pnm"
if convert "$work/scan.pnm" "$build/demo-scan.png" 2>/dev/null; then
  echo "Scanned page: $build/demo-scan.png"
else
  cp "$work/scan.pnm" "$build/demo-scan.pnm"
  echo "Scanned page: $build/demo-scan.pnm"
fi
