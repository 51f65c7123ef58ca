#!/usr/bin/env bash
# Runs "scanimage -A" against the backend in the build tree and checks that the open
# scanner shows its options in their eight groups, in order, and those that do not apply
# (in Lineart, over a source) as inactive, never read-only; then scans with the page limit
# set in every order.
#   scanimage_options.sh BACKEND_DIR DRIVER_DIR VELTRO_DIR MODEL_FILE
set -euo pipefail
backend_dir=$1
driver_dir=$2
veltro_dir=$3
model_file=$4

source "$(dirname "$0")/scanimage_setup.sh" "$model_file" "$backend_dir" "$driver_dir" "$veltro_dir"

if ! output=$("$SCANIMAGE" -A 2>"$work/stderr"); then
  echo "scanimage -A failed" >&2
  cat "$work/stderr" >&2
  exit 1
fi
echo "$output"

groups=$(grep -E '^  [A-Z][^:]*:$' <<<"$output" | sed 's/^  //; s/:$//' | paste -sd '|')
expected_groups="Scan mode|Geometry|MultiFeed Detection|Power Management|Enhancement|Scanner Information|Cache Mode|Extra Scan Settings"
if [ "$groups" != "$expected_groups" ]; then
  echo "groups: $groups" >&2
  echo "expected: $expected_groups" >&2
  exit 1
fi

# scanimage names the four area options -l, -t, -x and -y.
options=$(grep -oE '^    (--[a-z-]+|-[ltxy])( |\[|$)' <<<"$output" | sed -E 's/^ +//; s/[ []$//' \
  | paste -sd ' ')
expected_options="--mode --resolution --preview --source -l -t -x -y --center-alignment \
--long-paper-scan --ultrasonic --powersaving --powersaving-time --poweroff --poweroff-time \
--brightness --contrast --gamma-table --red-gamma-table --green-gamma-table --blue-gamma-table \
--serial-number --cachemode --cachemode-use-default --cachemode-value \
--eject-paper-opposite-side --stop-eject-after-scan-length --eject-paper"
if [ "$options" != "$expected_options" ]; then
  echo "options: $options" >&2
  echo "expected: $expected_options" >&2
  exit 1
fi

# In Lineart, brightness and contrast do not apply: front ends are told they are inactive,
# not shown a read-only value that does nothing.
lineart=$("$SCANIMAGE" -A --mode Lineart 2>"$work/stderr") || { cat "$work/stderr" >&2; exit 1; }
for option in brightness contrast; do
  if ! grep -qE "^    --$option .*\[inactive\]$" <<<"$lineart"; then
    echo "--$option is not inactive in Lineart:" >&2
    grep -E "^    --$option " <<<"$lineart" >&2
    exit 1
  fi
done
# Read-only is for good (serial-number): an option that does not apply to a source is
# inactive there, over every source. "-d pelvox_adv" alone opens the first scanner.
sources=$(grep -E '^    --source ' <<<"$output" | sed -E 's/^    --source (.*) \[[^]]*\]$/\1/' | tr '|' '\n')
[ -n "$sources" ] || { echo "no sources in the listing" >&2; exit 1; }
while IFS= read -r source; do
  listing=$("$SCANIMAGE" -A -d pelvox_adv --source "$source" 2>"$work/stderr") \
    || { echo "scanimage -A -d pelvox_adv --source $source failed" >&2; cat "$work/stderr" >&2; exit 1; }
  read_only=$(grep -E '\[read-only\]' <<<"$listing" | grep -vE '^    --serial-number ' || true)
  if [ -n "$read_only" ]; then
    echo "read-only options over $source:" >&2
    echo "$read_only" >&2
    exit 1
  fi
  if [ "$source" = Flatbed ]; then
    for option in center-alignment long-paper-scan cachemode cachemode-use-default cachemode-value; do
      grep -qE "^    --$option .*\[inactive\]" <<<"$listing" \
        || { echo "--$option is not inactive over the flatbed" >&2; exit 1; }
    done
  fi
done <<<"$sources"

# The README's page-limit recipe in all six orders of its three options, scanned from a
# feeder of three duplex sheets: each scan ends after 3 images, the rest left in the feeder.
export PELVOX_EMULATOR_PROFILE
PELVOX_EMULATOR_PROFILE="$(cd "$(dirname "$0")" && pwd)/three_sheets.profile"
steps=("--cachemode None" "--cachemode-use-default=no" "--cachemode-value 3")
for order in "0 1 2" "0 2 1" "1 0 2" "1 2 0" "2 0 1" "2 1 0"; do
  recipe=()
  for i in $order; do
    read -ra words <<<"${steps[i]}"
    recipe+=("${words[@]}")
  done
  rm -f "$work"/limit*.pnm
  timeout -k 5 120 "$SCANIMAGE" --format=pnm --batch="$work/limit%d.pnm" --source "ADF Duplex" \
      --mode Gray --resolution 200 -x 50 -y 40 "${recipe[@]}" 2>"$work/stderr" \
    || { echo "scanimage failed with ${recipe[*]}:" >&2; cat "$work/stderr" >&2; exit 1; }
  expect_pages limit 3 "$work/stderr"
done
echo "scanimage -A showed the options in their groups, brightness and contrast inactive in Lineart,"
echo "no read-only option over any source, and the page limit in all six orders"
