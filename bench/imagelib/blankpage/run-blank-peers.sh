#!/usr/bin/env bash
# Blank-page accuracy on the blank family beside the peers a user would reach for:
# ImageMagick's standard deviation of the page's middle, unpaper's filters followed by a
# count of what dark is left, tesseract finding no word, and the share of ink OpenCV's
# adaptive threshold leaves in the middle (peer_blank_adaptive.py).
#   [OURS=0] [OURS_AS=NAME] [PEERS="..."] [PEER_TIMEOUT=S] run-blank-peers.sh BUILD_DIR PAGES OUT
# BUILD_DIR is a build with benchmarks on (blank_page_answers, score_pages); PAGES a set
# from make_pages (--family blank). A peer that is not installed is skipped.
# PEERS picks peers (ours magick-stddev unpaper tesseract cv-adaptive; unset: all) and
# OURS=0 leaves ours out, so slow peers can run in separate processes into the same OUT.
# Ours can be run again alone with another build into OUT/NAME (PEERS=ours
# OURS_AS=ours-after) and scored beside the answers already there; PEERS= (empty) only
# scores what OUT holds. PEER_TIMEOUT stops a peer after S seconds on a page: the page
# counts as not blank and is reported (`timeout 1`). The tables score every answer folder
# found in OUT (ours, ours-*, the peers): score_pages' and blank_table.py's (blank pages
# found, content pages called blank, no answer, timeouts, ms per page). For example:
#   OURS=0 PEERS=tesseract PEER_TIMEOUT=60 nohup run-blank-peers.sh build-bench s5 out/s5 &
#   PEERS=ours OURS_AS=ours-after run-blank-peers.sh build-new s5 out/s5
set -euo pipefail
build=$1 pages=$2 out=$3
here=$(dirname "$0")
mkdir -p "$out"
# unpaper's files, in a folder of this run's own (a peer stopped by the limit leaves them).
scratch=$(mktemp -d "$out/.scratch.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export pages scratch
. "$here/../../pages/peer_lib.sh"
wanted_peer() { wanted "$1" && { [ "$1" != ours ] || [ "${OURS:-1}" != 0 ]; }; }
timeout_lines="blank 0"

magick_stddev() {
  # The middle 80 % leaves the backing out; a page is blank below 2 % deviation.
  local sd
  sd=$(convert "$1" -colorspace gray -gravity center -crop 80%x80%+0+0 +repage \
       -format '%[fx:standard_deviation]' info:)
  echo "blank $(calc "($sd) < 0.02")"
}
unpaper_dark() {
  # unpaper's default filters (noise, blur, gray, black) clear dots and borders;
  # the page is blank when less than 0.05 % of its middle stays dark.
  local tmp dark
  tmp=$(mktemp -d "$scratch/unpaper.XXXXXX")
  convert "$1" -colorspace gray "$tmp/in.pgm"
  unpaper -q --overwrite "$tmp/in.pgm" "$tmp/out.pgm" >/dev/null 2>&1 || true
  dark=$(convert "$tmp/out.pgm" -gravity center -crop 80%x80%+0+0 +repage -threshold 50% \
         -format '%[fx:1-mean]' info: 2>/dev/null || echo 1)
  rm -rf "$tmp"
  echo "blank $(calc "($dark) < 0.0005")"
}
tesseract_words() {
  # Blank when tesseract reads no word of two letters or digits.
  local words
  words=$(tesseract "$1" - --psm 3 2>/dev/null | grep -cE '[[:alnum:]]{2,}' || true)
  echo "blank $([ "$words" = 0 ] && echo 1 || echo 0)"
}
export -f magick_stddev unpaper_dark tesseract_words

if wanted_peer ours; then
  run_set ours "$build/bench/imagelib/blankpage/blank_page_answers" "$pages" "$out/${OURS_AS:-ours}"
fi
for truth in "$pages"/*.truth; do
  name=$(basename "$truth" .truth)
  [ "$(sed -n 's/^family //p' "$truth")" = blank ] || continue
  img=$(page_file "$name")
  if wanted_peer magick-stddev && have convert; then
    run_peer "$out/magick-stddev" "$name" magick_stddev "$img"
  fi
  if wanted_peer unpaper && have unpaper && have convert; then
    run_peer "$out/unpaper" "$name" unpaper_dark "$img"
  fi
  if wanted_peer tesseract && have tesseract; then
    run_peer "$out/tesseract" "$name" tesseract_words "$img"
  fi
  if wanted_peer cv-adaptive && /usr/bin/python3 -c 'import cv2' 2>/dev/null; then
    run_peer "$out/cv-adaptive" "$name" /usr/bin/python3 "$here/peer_blank_adaptive.py" "$img" \
      "$(sed -n 's/^dpi //p' "$truth")"
  fi
done
tools=()
for dir in "$out"/ours "$out"/ours-*; do
  [ -d "$dir" ] && tools+=("$(basename "$dir")=$dir")
done
for t in magick-stddev unpaper tesseract cv-adaptive; do
  [ -d "$out/$t" ] && tools+=("$t=$out/$t")
done
"$build/bench/pages/score_pages" "$pages" "${tools[@]}"
python3 "$here/blank_table.py" "$pages" "${tools[@]}"
