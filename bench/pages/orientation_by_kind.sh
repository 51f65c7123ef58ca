#!/usr/bin/env bash
# The orientation pages by kind and by resolution, for each tool's answers: pages right,
# 0 <-> 180 and 90 <-> 270 confusions, other wrong turns and pages left undecided; then
# every miss with its resolution.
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
    dpi=$(sed -n 's/^dpi //p' "$truth")
    got=$(sed -n 's/^orientation //p' "$dir/$page.answer" 2>/dev/null || true)
    echo "$name ${kind:-?} $page $want ${got:--} ${dpi:-?}"
  done
done | awk '
  # Counts one page under the group g of tool t.
  function count(t, g) { key = t SUBSEP g; pages[key]++; groups[g] = 1
    if ($5 == "-") undecided[key]++
    else if ($4 == $5) right[key]++
    else if (($4 - $5) % 180 != 0) other[key]++
    else if ($4 % 180 == 0) half[key]++
    else quarter[key]++ }
  # One table: a line per tool and group of the list, then the tool in all.
  function table(title, list,    n, i, t, k, key, tp, tr) {
    n = split(list, g, " ")
    printf "%-10s %-12s %5s %5s %8s %8s %5s %9s\n", "tool", title, "pages", "right", "0<->180", "90<->270", "other", "undecided"
    for (t in tools) { tp = tr = 0
      for (i = 1; i <= n; i++) { key = t SUBSEP g[i]; if (!pages[key]) continue
        printf "%-10s %-12s %5d %5d %8d %8d %5d %9d\n", t, g[i], pages[key], right[key], half[key], quarter[key], other[key], undecided[key]
        tp += pages[key]; tr += right[key] }
      printf "%-10s %-12s %5d %5d\n", t, "all", tp, tr } }
  { tools[$1] = 1; kinds[$2] = 1; dpis[$6] = 1; count($1, $2); count($1, $6 "dpi")
    if ($4 != $5) misses = misses sprintf("  %-10s %-12s %s %4s dpi truth %s answer %s\n", $1, $2, $3, $6, $4, $5) }
  END {
    for (k in kinds) kindList = kindList " " k
    n = 0; for (d in dpis) v[++n] = d
    for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; j--) { x = v[j]; v[j] = v[j - 1]; v[j - 1] = x }
    for (i = 1; i <= n; i++) dpiList = dpiList " " v[i] "dpi"
    table("kind", kindList)
    table("resolution", dpiList)
    printf "misses:\n%s", misses }'
