#!/usr/bin/env bash
# Reads case names, one a line (or `ctest -N` output), and fails on every parameterised
# table whose cases GoogleTest numbered 0, 1, 2 ... because the table has no name
# generator: a failing entry of such a table says only which row of it failed, not which
# case.
#   list_cases.sh BUILD/gtest_binaries | check_case_names.sh
set -euo pipefail
unnamed=$(sed 's/^ *Test *#[0-9]*: //' | grep -v '<' | awk '
  match($0, /\/[0-9]+$/) {
    table = substr($0, 1, RSTART - 1)
    rows[table] = rows[table] " " substr($0, RSTART + 1)
    count[table]++
  }
  END {
    for (table in rows) {
      n = split(rows[table], seen, " ")
      delete have
      for (i = 1; i <= n; i++) have[seen[i]] = 1
      numbered = 1
      for (i = 0; i < count[table]; i++) if (!(i in have)) numbered = 0
      if (numbered) print table
    }
  }' | LC_ALL=C sort)
if [ -n "$unnamed" ]; then
  echo "parameterised tables whose cases are only numbered (give each a name generator):"
  echo "$unnamed"
  exit 1
fi
echo "every parameterised case has a name"
