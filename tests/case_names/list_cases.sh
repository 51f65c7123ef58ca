#!/usr/bin/env bash
# Prints every case of the suite's GoogleTest binaries as GoogleTest names it, one a line.
# FOLDER holds a file per binary that names the binary's path.
#   list_cases.sh FOLDER
set -euo pipefail
for listed in "$1"/*; do
  "$(cat "$listed")" --gtest_list_tests | awk '
    /^[^ ]/ { suite = $1; next }
    { print suite $1 }'
done
