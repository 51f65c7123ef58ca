#!/usr/bin/env bash
# Single-page scans one after the other, each with its own "scanimage -o", from one stack
# of sheets: every scan must take exactly the next sheet and leave the others in the
# feeder. The emulator lives in each scanimage process, so the feeder is carried from
# one scan to the next here: the sheets a scan fed (reserves in its exchange log) leave
# the stack. Each sheet has its own salt, which tells the pages apart.
#   scanimage_single_pages.sh BACKEND_DIR DRIVER_DIR VELTRO_DIR MODEL_FILE CHECKER SIZE -- ARGS...
# SIZE is WxH of the gray pages that ARGS ask for.
set -euo pipefail
source "$(dirname "$0")/scanimage_setup.sh" "$4" "$1" "$2" "$3"
checker=$5 size=$6
shift 7  # the size and "--"
export PELVOX_EMULATOR_PROFILE=$work/feeder.profile

salts=(11 12 13 14)
feeder=("${salts[@]}")
for ((scan = 1; scan <= ${#salts[@]}; scan++)); do
  {
    echo "device serial=PVXE2E-0014 bus=1 address=5"
    for salt in "${feeder[@]}"; do echo "sheets count=1 sides=simplex front=pattern salt=$salt"; done
  } > "$PELVOX_EMULATOR_PROFILE"
  if ! PELVOX_EMULATOR_LOG=$work/exchanges$scan "$SCANIMAGE" --format=pnm -o "$work/scan$scan.pnm" "$@" \
      2>"$work/stderr"; then
    echo "scan $scan failed (${#feeder[@]} sheets in the feeder):" >&2
    cat "$work/stderr" >&2
    exit 1
  fi
  fed=$(grep -c " cmd=E6 .* arg=0 status=0" "$work/exchanges$scan" || true)
  if [ "$fed" -ne 1 ]; then
    echo "scan $scan took $fed sheets from the feeder, not 1" >&2
    exit 1
  fi
  feeder=("${feeder[@]:1}")
  "$checker" "$work/scan$scan.pnm" "${size%x*}" "${size#*x}" 8 "${salts[scan - 1]}" 1 0
done
echo "${#salts[@]} single-page scans gave sheets 1 to ${#salts[@]} in order"
