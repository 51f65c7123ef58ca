#!/usr/bin/env bash
# Scans one gray and one colour page with "scanimage" from an emulated scanner that sends
# JPEG, and checks each decoded page's size and that it stays close to the scanner's page.
#   scanimage_jpeg.sh BACKEND_DIR DRIVER_DIR VELTRO_DIR MODEL_FILE CHECKER
set -euo pipefail
backend_dir=$1
driver_dir=$2
veltro_dir=$3
model_file=$4
checker=$5

source "$(dirname "$0")/scanimage_setup.sh" "$model_file" "$backend_dir" "$driver_dir" "$veltro_dir"

# mode, bits per pixel, bound of the mean difference (colour loses more to chroma)
for run in "Gray 8 3" "Color 24 6"; do
  set -- $run
  rm -f "$work"/page*.pnm
  if ! scanimage --format=pnm --batch="$work/page%d.pnm" --source "ADF Front" --mode "$1" \
      --resolution 300 -x 50 -y 40 2>"$work/stderr"; then
    echo "$1 scan failed:" >&2
    cat "$work/stderr" >&2
    exit 1
  fi
  count=$(find "$work" -name 'page*.pnm' | wc -l)
  if [ "$count" -ne 1 ]; then
    echo "$1: expected 1 page, scanimage wrote $count" >&2
    cat "$work/stderr" >&2
    exit 1
  fi
  "$checker" "$work/page1.pnm" 590 472 "$2" "$3"
done
