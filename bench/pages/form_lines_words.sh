#!/usr/bin/env bash
# Tesseract's word accuracy on the ruled forms before and after line removal, ours beside
# the quarter-inch opening. The drawn words are not listed in the truth, so the reference
# is what tesseract reads on the text mask alone (the page without rules, noise or blur):
# accuracy is the share of those words (as a multiset, tokens of two or more letters or
# digits) that it also reads on the page, on our result and on the opening's.
#   bench/pages/form_lines_words.sh BUILD_DIR OUT
# BUILD_DIR is a build with benchmarks on (make_pages and peer_form_lines).
set -euo pipefail
build=$1 out=$2
pages=$out/pages results=$out/results words=$out/words
mkdir -p "$pages" "$results" "$words"
command -v tesseract >/dev/null || { echo "tesseract is not installed" >&2; exit 1; }
[ -n "$(ls "$pages"/*.truth 2>/dev/null)" ] ||
  "$build/tests/pages/synth/make_pages" --out "$pages" --family ruled-forms --per-family 8 --salt 9
"$build/bench/pages/peer_form_lines" "$pages" "$results"

# One word a line, sorted, so comm can take the common multiset.
read_words() { tesseract "$1" stdout --dpi "$2" 2>/dev/null | tr -cs '[:alnum:]' '\n' | awk 'length >= 2' | sort; }

printf '%-22s %4s %6s | %6s %6s %6s\n' page dpi words page ours opening
declare -A sum=([page]=0 [ours]=0 [opening]=0)
total=0
for truth in "$pages"/*.truth; do
  name=$(basename "$truth" .truth)
  dpi=$(sed -n 's/^dpi //p' "$truth")
  read_words "$pages/$name.text.pbm" "$dpi" >"$words/$name.truth"
  n=$(wc -l <"$words/$name.truth")
  [ "$n" -gt 0 ] || continue
  img=$pages/$name.pgm
  [ -f "$img" ] || img=$pages/$name.ppm
  row=""
  for tool in page ours opening; do
    case $tool in page) src=$img ;; *) src=$results/$name.$tool.pbm ;; esac
    read_words "$src" "$dpi" >"$words/$name.$tool"
    hit=$(comm -12 "$words/$name.truth" "$words/$name.$tool" | wc -l)
    sum[$tool]=$((sum[$tool] + hit))
    row+=$(printf ' %6.3f' "$(echo "$hit / $n" | bc -l)")
  done
  total=$((total + n))
  printf '%-22s %4s %6d |%s\n' "$name" "$dpi" "$n" "$row"
done
[ "$total" -gt 0 ] || exit 1
printf '%-27s %6d |' "all words" "$total"
for tool in page ours opening; do printf ' %6.3f' "$(echo "${sum[$tool]} / $total" | bc -l)"; done
printf '\n'
