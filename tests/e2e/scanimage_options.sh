#!/usr/bin/env bash
# Runs "scanimage -A" against the backend in the build tree and checks that the open
# scanner shows its options in their eight groups, in order, and those that do not apply
# (in Lineart, over a source) as inactive, never read-only.
#   scanimage_options.sh BACKEND_DIR DRIVER_DIR VELTRO_DIR MODEL_FILE
set -euo pipefail
backend_dir=$1
driver_dir=$2
veltro_dir=$3
model_file=$4

source "$(dirname "$0")/scanimage_setup.sh" "$model_file" "$backend_dir" "$driver_dir" "$veltro_dir"

if ! output=$(scanimage -A 2>"$work/stderr"); then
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
lineart=$(scanimage -A --mode Lineart 2>"$work/stderr") || { cat "$work/stderr" >&2; exit 1; }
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
  listing=$(scanimage -A -d pelvox_adv --source "$source" 2>"$work/stderr") \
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

# The page limit of cache mode None: the mode before or after its two settings.
for order in "--cachemode None --cachemode-use-default=no --cachemode-value 5" \
             "--cachemode-use-default=no --cachemode-value 5 --cachemode None"; do
  # shellcheck disable=SC2086
  listing=$(scanimage -A $order 2>"$work/stderr") || { cat "$work/stderr" >&2; exit 1; }
  grep -qE '^    --cachemode-value 1\.\.100 .*\[5\]' <<<"$listing" \
    || { echo "no page limit of 5 after: $order" >&2; grep -E 'cachemode' <<<"$listing" >&2; exit 1; }
done
echo "scanimage -A showed the options in their groups, brightness and contrast inactive in Lineart,"
echo "no read-only option over any source, and the page limit in either order"
