#!/usr/bin/env bash
# Runs the SANE front end's "scanimage -L" against the backend in the build tree, with a
# configuration folder of its own, and checks the device lines it prints.
#   scanimage_list.sh BACKEND_DIR MODEL_FILE EXPECTED_COUNT [LINE_PATTERN]
set -euo pipefail
backend_dir=$1
model_file=$2
expected_count=$3
pattern=${4:-}

config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
echo "pelvox_adv" > "$config/dll.conf"
cp "$model_file" "$config/DeviceList_pelvox.conf"

# The SANE loader looks for libsane-pelvox_adv.so.1 in the LD_LIBRARY_PATH folders.
export SANE_CONFIG_DIR=$config
export LD_LIBRARY_PATH="$backend_dir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"

set +e
output=$(scanimage -L 2>"$config/stderr")
status=$?
set -e
echo "$output"
if [ "$status" -ne 0 ]; then
  echo "scanimage -L failed with $status" >&2
  cat "$config/stderr" >&2
  exit 1
fi

count=$(grep -c "^device \`" <<<"$output" || true)
if [ "$count" -ne "$expected_count" ]; then
  echo "expected $expected_count device lines, got $count" >&2
  cat "$config/stderr" >&2
  exit 1
fi
if [ -n "$pattern" ] && ! grep -Eq "$pattern" <<<"$output"; then
  echo "no device line matches: $pattern" >&2
  exit 1
fi
echo "scanimage -L listed $count device(s) as expected"
