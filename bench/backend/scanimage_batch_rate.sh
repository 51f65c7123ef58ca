#!/usr/bin/env bash
# Pages per minute of `scanimage --batch` against the emulated scanner with no device
# delay: A4 300-dpi colour, one side per sheet, written as PNM to a memory-backed folder.
#   scanimage_batch_rate.sh BUILD_DIR [SHEETS] [extra scanimage arguments]
# Run it on one core with `taskset -c 0` to compare with the one-core target.
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
sheets=${2:-40}
shift $(( $# >= 2 ? 2 : 1 ))

work=$(mktemp -d "${TMPDIR_FAST:-/dev/shm}/scan-rate.XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "pelvox_adv" > "$work/dll.conf"
cp "$build/conf/DeviceList_pelvox.conf" "$work/"
cat > "$work/sheets.profile" <<PROFILE
device serial=PVXBENCH-0001 bus=1 address=5
sheets count=$sheets sides=simplex front=pattern salt=3
PROFILE
export SANE_CONFIG_DIR=$work
export PELVOX_EMULATOR_PROFILE=$work/sheets.profile
export LD_LIBRARY_PATH="$build/emulator-lib:$build/backend:$build/driver:$build/imagelib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"

start=$(date +%s.%N)
scanimage --format=pnm --batch="$work/page%d.pnm" --source "ADF Front" --mode Color \
  --resolution 300 -x 210 -y 297 "$@" 2>"$work/stderr" || { cat "$work/stderr" >&2; exit 1; }
end=$(date +%s.%N)
pages=$(find "$work" -name 'page*.pnm' | wc -l)
bytes=$(cat "$work"/page*.pnm | wc -c)
awk -v p="$pages" -v b="$bytes" -v s="$start" -v e="$end" 'BEGIN {
  t = e - s; printf "%d pages in %.2f s: %.0f pages/min, %.1f MB/s\n", p, t, p * 60 / t, b / t / 1e6 }'
