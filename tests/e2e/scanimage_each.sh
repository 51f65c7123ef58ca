#!/usr/bin/env bash
# One scan per case with "scanimage" from the emulated scanner's sheet; each page goes to
# a checker with the resolution it was scanned at.
#   scanimage_each.sh BACKEND_DIR DRIVER_DIR VELTRO_DIR MODEL_FILE CHECKER AREA CASE... [-- ARGS...]
# AREA is WIDTHxHEIGHT in mm from the top-left corner; a CASE is MODE:DPI (MODE Lineart,
# Gray or Color); the checker runs as CHECKER PAGE DPI ARGS...
set -euo pipefail
backend_dir=$1 driver_dir=$2 veltro_dir=$3 model_file=$4 checker=$5 area=$6
shift 6
cases=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do cases+=("$1"); shift; done
[ $# -gt 0 ] && shift  # the "--"

source "$(dirname "$0")/scanimage_setup.sh" "$model_file" "$backend_dir" "$driver_dir" "$veltro_dir"

for case in "${cases[@]}"; do
  mode=${case%%:*} dpi=${case#*:}
  page="$work/$mode$dpi.pnm"
  if ! "$SCANIMAGE" --format=pnm --source "ADF Front" --mode "$mode" --resolution "$dpi" \
      -x "${area%x*}" -y "${area#*x}" >"$page" 2>"$work/stderr"; then
    echo "scanimage failed for $mode at $dpi dpi:" >&2
    cat "$work/stderr" >&2
    exit 1
  fi
  echo -n "$mode at $dpi dpi: "
  "$checker" "$page" "$dpi" "$@"
done
