#!/usr/bin/env bash
# The orientation pages by kind, for each tool's answers: pages right, 0 <-> 180 and
# 90 <-> 270 confusions, other wrong turns and pages left undecided; then every miss.
#   bench/pages/orientation_by_kind.sh PAGES TOOL=ANSWERS...
set -euo pipefail
pages=$1
shift
for tool in "$@"; do
  name=${tool%%=*} dir=${tool#*=}
  for truth in "$pages"/*.truth; do
    grep -qx 'family orientation' "$truth" || continue
    page=$(basename "$truth" .truth)
    want=$(sed -n 's/^orientation //p' "$truth")
    kind=$(sed -n 's/^kind //p' "$truth")
    got=$(sed -n 's/^orientation //p' "$dir/$page.answer" 2>/dev/null || true)
    echo "$name ${kind:-?} $page $want ${got:--}"
  done
done | awk '
  { key = $1 " " $2; pages[key]++; tools[$1] = 1; kinds[$2] = 1
    if ($5 == "-") undecided[key]++
    else if ($4 == $5) right[key]++
    else if (($4 - $5) % 180 != 0) other[key]++
    else if ($4 % 180 == 0) half[key]++
    else quarter[key]++
    if ($4 != $5) misses = misses sprintf("  %-10s %-12s %s truth %s answer %s\n", $1, $2, $3, $4, $5) }
  END {
    printf "%-10s %-12s %5s %5s %8s %8s %5s %9s\n", "tool", "kind", "pages", "right", "0<->180", "90<->270", "other", "undecided"
    for (t in tools) { tp = tr = 0
      for (k in kinds) { key = t " " k; if (!pages[key]) continue
        printf "%-10s %-12s %5d %5d %8d %8d %5d %9d\n", t, k, pages[key], right[key], half[key], quarter[key], other[key], undecided[key]
        tp += pages[key]; tr += right[key] }
      printf "%-10s %-12s %5d %5d\n", t, "all", tp, tr }
    printf "misses:\n%s", misses }'
