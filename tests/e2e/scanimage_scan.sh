#!/usr/bin/env bash
# Scans with the SANE front end "scanimage" against the emulated scanner and checks the
# outcome: either every page against what the emulator sent, or the SANE status a user
# sees when the scan ends badly.
#   scanimage_scan.sh BACKEND_DIR DRIVER_DIR VELTRO_DIR MODEL_FILE CHECKER EXPECT -- ARGS...
# EXPECT is "pages=N size=WxH bits=8|24 salt=S sides=1|2 [serial=SN] [area=exact]
# [lines=L[/R]]" (the pages of a batch, sheet by sheet, front then rear when sides=2, from
# the scanner whose serial-number option is SN, with no option value rounded on the way,
# each sheet L lines long (its rear R) and padded white below), or "pages=N size=WxH
# bits=8|24 bound=B contents=C1,C2,..." (pages checked against a profile's sheet content,
# CHECKER taking FILE WIDTH HEIGHT BITS BOUND CONTENT), "status=TEXT" (scanimage's message
# for the status a failed scan ends with, e.g. "Document feeder jammed"), or both in that
# order (a batch that fails after the pages it kept).
set -euo pipefail
backend_dir=$1
driver_dir=$2
veltro_dir=$3
model_file=$4
checker=$5
expect=$6
shift 7  # the expectation and "--"

source "$(dirname "$0")/scanimage_setup.sh" "$model_file" "$backend_dir" "$driver_dir" "$veltro_dir"

set +e
"$SCANIMAGE" --format=pnm --batch="$work/page%d.pnm" "$@" 2>"$work/stderr"
status=$?
set -e

if [[ $expect == *status=* ]]; then
  text=${expect#*status=}
  expect=${expect%status=*}
  if [ "$status" -eq 0 ] || ! grep -qF "$text" "$work/stderr"; then
    echo "expected a failed scan with \"$text\"; scanimage exited with $status:" >&2
    cat "$work/stderr" >&2
    exit 1
  fi
  echo "scan ended with \"$text\" as expected"
  [ -n "${expect// }" ] || exit 0
elif [ "$status" -ne 0 ]; then
  echo "scanimage failed with $status" >&2
  cat "$work/stderr" >&2
  exit 1
fi
declare -A want
for field in $expect; do want[${field%%=*}]=${field#*=}; done
count=$(find "$work" -name 'page*.pnm' | wc -l)
if [ "$count" -ne "${want[pages]}" ]; then
  echo "expected ${want[pages]} pages, scanimage wrote $count" >&2
  cat "$work/stderr" >&2
  exit 1
fi
width=${want[size]%x*}
height=${want[size]#*x}
IFS=, read -ra contents <<< "${want[contents]:-}"
for ((i = 1; i <= count; i++)); do
  if [ -n "${want[contents]:-}" ]; then
    "$checker" "$work/page$i.pnm" "$width" "$height" "${want[bits]}" "${want[bound]}" "${contents[i - 1]}"
    continue
  fi
  if [ "${want[sides]}" -eq 2 ]; then
    sheet=$(((i + 1) / 2)); side=$(((i + 1) % 2))
  else
    sheet=$i; side=0
  fi
  lines=${want[lines]:-}
  [ "$side" -eq 0 ] && lines=${lines%/*} || lines=${lines#*/}
  "$checker" "$work/page$i.pnm" "$width" "$height" "${want[bits]}" "${want[salt]}" "$sheet" "$side" $lines
done
if [ "${want[area]:-}" = exact ] && grep -q "rounded value" "$work/stderr"; then
  echo "scanimage rounded what it was given:" >&2
  cat "$work/stderr" >&2
  exit 1
fi
if [ -n "${want[serial]:-}" ] &&
   ! "$SCANIMAGE" "$@" -A 2>>"$work/stderr" | grep -qF -- "--serial-number <string> [${want[serial]}]"; then
  echo "the scanner opened with $* is not ${want[serial]}" >&2
  cat "$work/stderr" >&2
  exit 1
fi
echo "$count pages of ${want[size]} at ${want[bits]} bits match what the scanner sent"
