#!/usr/bin/env bash
# A sheet narrower than the feeder, laid in its middle by the guides, scanned with centre
# alignment and an area as wide as the sheet: the page is the sheet, whatever the area's
# left edge says.
#   scanimage_centred.sh BACKEND_DIR DRIVER_DIR VELTRO_DIR MODEL_FILE MAKE_PAGES CHECKER
set -euo pipefail
make_pages=$5 checker=$6
source "$(dirname "$0")/scanimage_setup.sh" "$4" "$1" "$2" "$3"

"$make_pages" --out "$work/pages" --family deskew --per-family 1 --small --salt 12 >/dev/null
sheet=$(ls "$work"/pages/*.pgm | head -1)
read -r width height < <(sed -n 2p "$sheet")
printf 'device\nsheets count=1 sides=simplex front=centred:%s@300\n' "$sheet" >"$work/centred.profile"
export PELVOX_EMULATOR_PROFILE=$work/centred.profile

mm() { awk -v p="$1" 'BEGIN { printf "%.3f", p * 25.4 / 300 }'; }
"$SCANIMAGE" --format=pnm --source "ADF Front" --mode Gray --resolution 300 --center-alignment=yes \
  -l 0 -x "$(mm "$width")" -y "$(mm 200)" >"$work/page.pnm" 2>"$work/stderr" ||
  { cat "$work/stderr" >&2; exit 1; }
"$checker" "$work/page.pnm" 300 sheet "$sheet"
