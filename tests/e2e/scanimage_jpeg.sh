#!/usr/bin/env bash
# Scans a batch in gray and in colour with "scanimage" from an emulated scanner that sends
# JPEG, and checks each decoded page's size and that it stays close to the side of the
# sheet it was scanned from.
#   scanimage_jpeg.sh BACKEND_DIR DRIVER_DIR VELTRO_DIR MODEL_FILE CHECKER SOURCE CONTENT...
# CONTENT: what each page of the batch shows, in order (a profile's sheet content, such as
# gradient or flat:60).
set -euo pipefail
backend_dir=$1
driver_dir=$2
veltro_dir=$3
model_file=$4
checker=$5
source_name=$6
contents=("${@:7}")

source "$(dirname "$0")/scanimage_setup.sh" "$model_file" "$backend_dir" "$driver_dir" "$veltro_dir"

# mode, bits per pixel, bound of the mean difference (colour loses more to chroma)
for run in "Gray 8 3" "Color 24 6"; do
  set -- $run
  rm -f "$work"/page*.pnm
  # A scan that hangs is killed rather than left to the test's own time-out.
  if ! timeout -k 5 120 "$SCANIMAGE" --format=pnm --batch="$work/page%d.pnm" --source "$source_name" \
      --mode "$1" --resolution 300 -x 50 -y 40 2>"$work/stderr"; then
    echo "$1 scan failed:" >&2
    cat "$work/stderr" >&2
    exit 1
  fi
  count=$(find "$work" -name 'page*.pnm' | wc -l)
  if [ "$count" -ne "${#contents[@]}" ]; then
    echo "$1: expected ${#contents[@]} pages, scanimage wrote $count" >&2
    cat "$work/stderr" >&2
    exit 1
  fi
  for ((i = 1; i <= count; i++)); do
    "$checker" "$work/page$i.pnm" 590 472 "$2" "$3" "${contents[i - 1]}"
  done
done
