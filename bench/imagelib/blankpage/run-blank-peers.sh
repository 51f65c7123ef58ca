#!/usr/bin/env bash
# Blank-page accuracy on the blank family beside the peers a user would reach for:
# ImageMagick's standard deviation of the page's middle, unpaper's filters followed by a
# count of what dark is left, and tesseract finding no word.
#   bench/imagelib/blankpage/run-blank-peers.sh BUILD_DIR PAGES OUT
# BUILD_DIR is a build with benchmarks on (blank_page_answers, score_pages); PAGES a set
# from make_pages (--family blank). A peer that is not installed is skipped.
set -euo pipefail
build=$1 pages=$2 out=$3
mkdir -p "$out"
have() { command -v "$1" >/dev/null 2>&1; }
now() { date +%s%3N; }
answer() { mkdir -p "$1"; printf 'blank %s\ntime_ms %s\n' "$3" "$4" >"$1/$2.answer"; }
page_file() { if [ -f "$pages/$1.ppm" ]; then echo "$pages/$1.ppm"; else echo "$pages/$1.pgm"; fi; }

"$build/bench/imagelib/blankpage/blank_page_answers" "$pages" "$out/ours"
tools=("ours=$out/ours")
for truth in "$pages"/*.truth; do
  name=$(basename "$truth" .truth)
  [ "$(sed -n 's/^family //p' "$truth")" = blank ] || continue
  img=$(page_file "$name")
  if have convert; then
    # The middle 80 % leaves the backing out; a page is blank below 2 % deviation.
    t0=$(now)
    sd=$(convert "$img" -colorspace gray -gravity center -crop 80%x80%+0+0 +repage \
         -format '%[fx:standard_deviation]' info:)
    answer "$out/magick-stddev" "$name" "$(echo "$sd < 0.02" | bc -l)" $(( $(now) - t0 ))
  fi
  if have unpaper && have convert; then
    # unpaper's default filters (noise, blur, gray, black) clear dots and borders;
    # the page is blank when less than 0.05 % of its middle stays dark.
    t0=$(now)
    convert "$img" -colorspace gray "$out/unpaper-in.pgm"
    unpaper -q --overwrite "$out/unpaper-in.pgm" "$out/unpaper-out.pgm" >/dev/null 2>&1 || true
    dark=$(convert "$out/unpaper-out.pgm" -gravity center -crop 80%x80%+0+0 +repage -threshold 50% \
           -format '%[fx:1-mean]' info: 2>/dev/null || echo 1)
    answer "$out/unpaper" "$name" "$(echo "$dark < 0.0005" | bc -l)" $(( $(now) - t0 ))
  fi
  if have tesseract; then
    # Blank when tesseract reads no word of two letters or digits.
    t0=$(now)
    words=$(tesseract "$img" - --psm 3 2>/dev/null | grep -cE '[[:alnum:]]{2,}' || true)
    answer "$out/tesseract" "$name" "$([ "$words" = 0 ] && echo 1 || echo 0)" $(( $(now) - t0 ))
  fi
done
rm -f "$out/unpaper-in.pgm" "$out/unpaper-out.pgm"
for t in magick-stddev unpaper tesseract; do
  [ -d "$out/$t" ] && tools+=("$t=$out/$t")
done
"$build/bench/pages/score_pages" "$pages" "${tools[@]}"
