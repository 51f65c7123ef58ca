#!/usr/bin/env bash
# Runs the SANE front end's "scanimage -L" against the backend in the build tree, with a
# configuration folder of its own, and checks the device lines it prints.
#   scanimage_list.sh BACKEND_DIR MODEL_FILE EXPECTED_COUNT [LINE_PATTERN]
set -euo pipefail
backend_dir=$1
model_file=$2
expected_count=$3
pattern=${4:-}

# The SANE loader looks for libsane-pelvox_adv.so.1 in the LD_LIBRARY_PATH folders.
source "$(dirname "$0")/scanimage_setup.sh" "$model_file" "$backend_dir"

set +e
output=$("$SCANIMAGE" -L 2>"$work/stderr")
status=$?
set -e
echo "$output"
if [ "$status" -ne 0 ]; then
  echo "scanimage -L failed with $status" >&2
  cat "$work/stderr" >&2
  exit 1
fi

count=$(grep -c "^device \`" <<<"$output" || true)
if [ "$count" -ne "$expected_count" ]; then
  echo "expected $expected_count device lines, got $count" >&2
  cat "$work/stderr" >&2
  exit 1
fi
if [ -n "$pattern" ] && ! grep -Eq "$pattern" <<<"$output"; then
  echo "no device line matches: $pattern" >&2
  exit 1
fi
echo "scanimage -L listed $count device(s) as expected"
