#!/usr/bin/env bash
# Prints the seconds each CTest entry took in the last run of a build tree, largest
# first, then the same summed by table (an entry's name without its shard suffix
# _i_of_n or its row after the last "/"), then the total. Reads the last run's log
# (Testing/Temporary/LastTest.log, written as entries end: a run still going or cut short
# leaves it as LastTest.log.tmp, which shows what ran); without one, CTest's running
# averages (CTestCostData.txt).
# Usage: tools/test-costs.sh [BUILD_DIR [LINES]]
#   BUILD_DIR defaults to the tree tools/run-tests.sh builds (build-asan, or the folder
#   the variable BUILD_DIR names, below the source tree); LINES to 40, 0 printing every
#   entry and table.
set -euo pipefail
tree=${BUILD_DIR:-build-asan}
[[ $tree == /* ]] || tree=$(cd "$(dirname "$0")/.." && pwd)/$tree
build=${1:-$tree}
lines=${2:-40}
log=$build/Testing/Temporary/LastTest.log
[ ! "$log.tmp" -nt "$log" ] || log=$log.tmp
averages=$build/Testing/Temporary/CTestCostData.txt

# One "seconds<TAB>name<TAB>status" line per entry.
if [ -s "$log" ]; then
  echo "From the last run: $log"
  # An entry's block starts "i/n Testing: NAME"; its output ends "<end of output>", then
  # "Test time = S sec" and "Test Passed." or what else it ended with.
  data=$(awk '
    /^[0-9]+\/[0-9]+ Testing: / { name = $0; sub(/^[0-9]+\/[0-9]+ Testing: /, "", name); timed = 0; next }
    /^<end of output>$/ { ended = 1; next }
    ended && /^Test time = / { seconds = $4; timed = 1; ended = 0; next }
    timed && /^Test [A-Z]/ { status = $0; sub(/^Test /, "", status); sub(/\.$/, "", status)
                             printf "%s\t%s\t%s\n", seconds, name, status; timed = 0 }
  ' "$log")
elif [ -s "$averages" ]; then
  echo "No last run's log: CTest's running averages from $averages"
  data=$(awk '$0 == "---" { exit } NF == 3 { printf "%s\t%s\t\n", $3, $1 }' "$averages")
else
  echo "No test run found in $build" >&2
  exit 1
fi
[ -n "$data" ] || { echo "No entry ended in that run" >&2; exit 1; }

top() { if [ "$lines" -gt 0 ]; then head -n "$lines"; else cat; fi; }

echo "Entries, largest first (seconds, name, how it ended):"
sort -t$'\t' -k1,1gr <<<"$data" | top | awk -F'\t' '{ printf "%9.1f  %s  %s\n", $1, $2, $3 }'
echo
echo "Tables, largest first (seconds summed over their entries, entries, table):"
awk -F'\t' '{
    table = $2
    if (table ~ /_[0-9]+_of_[0-9]+$/) sub(/_[0-9]+_of_[0-9]+$/, "", table)
    else if (table ~ /\//) sub(/\/[^\/]*$/, "", table)
    seconds[table] += $1; count[table]++
  } END { for (t in seconds) printf "%s\t%d\t%s\n", seconds[t], count[t], t }' <<<"$data" |
  sort -t$'\t' -k1,1gr | top | awk -F'\t' '{ printf "%9.1f  %4d  %s\n", $1, $2, $3 }'
echo
awk -F'\t' '{ total += $1 } END { printf "%d entries, %.0f seconds in all\n", NR, total }' <<<"$data"
