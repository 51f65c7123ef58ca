#!/usr/bin/env bash
# Lineart pages from the emulated scanner's text sheet, one scan per resolution, each
# checked for its size, its 1-bit SANE sense and text that stays readable.
#   scanimage_lineart.sh BACKEND_DIR DRIVER_DIR VELTRO_DIR MODEL_FILE CHECKER CASE...
# A CASE is DPI:SCAN_DPI:WIDTHxHEIGHT (SCAN_DPI: the resolution the scanner scans at).
set -euo pipefail
backend_dir=$1 driver_dir=$2 veltro_dir=$3 model_file=$4 checker=$5
shift 5

source "$(dirname "$0")/scanimage_setup.sh" "$model_file" "$backend_dir" "$driver_dir" "$veltro_dir"

for case in "$@"; do
  IFS=: read -r dpi scan_dpi size <<<"$case"
  page="$work/lineart$dpi.pbm"
  if ! "$SCANIMAGE" --format=pnm --source "ADF Front" --mode Lineart --resolution "$dpi" \
      -x 50 -y 40 >"$page" 2>"$work/stderr"; then
    echo "scanimage failed at $dpi dpi:" >&2
    cat "$work/stderr" >&2
    exit 1
  fi
  "$checker" "$page" "${size%x*}" "${size#*x}" "$scan_dpi" "$dpi" 1 0
done
