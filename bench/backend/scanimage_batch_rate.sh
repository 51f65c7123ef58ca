#!/usr/bin/env bash
# Pages per minute of `scanimage --batch` against the emulated scanner: A4 300-dpi colour,
# written as PNM to a memory-backed folder.
#   [PPM=N] [SIDES=simplex|duplex] scanimage_batch_rate.sh BUILD_DIR [SHEETS] [extra scanimage arguments]
# PPM spaces the feeds as a scanner of that many pages a minute does (0, the default: no
# device delay); SIDES=duplex scans both sides of every sheet.
# Run it on one core with `taskset -c 0` to compare with the one-core target.
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
sheets=${2:-40}
shift $(( $# >= 2 ? 2 : 1 ))
ppm=${PPM:-0}
sides=${SIDES:-simplex}
source="ADF Front"
[ "$sides" = duplex ] && source="ADF Duplex"

work=$(mktemp -d "${TMPDIR_FAST:-/dev/shm}/scan-rate.XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "pelvox_adv" > "$work/dll.conf"
cp "$build/conf/DeviceList_pelvox.conf" "$work/"
cat > "$work/sheets.profile" <<PROFILE
device serial=PVXBENCH-0001 bus=1 address=5 ppm=$ppm
sheets count=$sheets sides=$sides front=pattern rear=pattern salt=3
PROFILE
export SANE_CONFIG_DIR=$work
export PELVOX_EMULATOR_PROFILE=$work/sheets.profile
export LD_LIBRARY_PATH="$build/emulator-lib:$build/backend:$build/driver:$build/imagelib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"

start=$(date +%s.%N)
scanimage --format=pnm --batch="$work/page%d.pnm" --source "$source" --mode Color \
  --resolution 300 -x 210 -y 297 "$@" 2>"$work/stderr" || { cat "$work/stderr" >&2; exit 1; }
end=$(date +%s.%N)
pages=$(find "$work" -name 'page*.pnm' | wc -l)
bytes=$(cat "$work"/page*.pnm | wc -c)
awk -v p="$pages" -v b="$bytes" -v s="$start" -v e="$end" -v ppm="$ppm" -v sides="$sides" 'BEGIN {
  t = e - s; printf "%s at %s ppm: %d pages in %.2f s: %.1f pages/min, %.1f MB/s\n", sides, ppm, p, t, p * 60 / t, b / t / 1e6 }'
