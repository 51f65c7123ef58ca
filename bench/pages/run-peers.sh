#!/usr/bin/env bash
# Runs the peers a user would pick on a page set and prints the scorer's table per family.
#   [PEERS="..."] [PEER_TIMEOUT=S] bench/pages/run-peers.sh BUILD_DIR PAGES OUT
# BUILD_DIR is a build with benchmarks on (make_pages, score_pages and the peer programs);
# PAGES is a set from make_pages. A peer that is not installed is skipped.
# PEERS picks peers (lthreshold orientation opencv leptonica magick unpaper tesseract
# blank; unset: all), so slow ones can run in separate processes into the same OUT; the
# table scores every peer folder found in OUT (PEERS= , empty, only scores). PEER_TIMEOUT stops a command-line peer
# after S seconds on a page (it answers `timeout 1`, reported on stderr) and a peer
# program after S seconds times the set's pages. For example, the 64 feeder pages:
#   PEERS=magick PEER_TIMEOUT=300 nohup bench/pages/run-peers.sh build-bench SET OUT &
set -euo pipefail
build=$1 pages=$2 out=$3
mkdir -p "$out"
export pages
. "$(dirname "$0")/peer_lib.sh"

# Our own dynamic threshold (lThreshold) and orientation detection run beside the peers.
for peer in lthreshold orientation opencv leptonica; do
  wanted "$peer" || continue
  exe="$build/bench/pages/peer_$peer"
  if [ ! -x "$exe" ]; then
    echo "skipped $peer: not built" >&2
  elif [ "$peer" = opencv ]; then
    run_set "$peer" "$exe" "$pages" "$out/opencv" "$out/opencv-otsu"
  else
    run_set "$peer" "$exe" "$pages" "$out/$peer"
  fi
done

# Each peer prints the key lines of its answer on one page.
magick_deskew() {
  # ImageMagick reports the turn that straightens the page: the skew is its negative.
  local a
  a=$(convert "$1" -deskew 40% -format '%[deskew:angle]' info:)
  echo "angle $(calc "-1 * ($a)")"
}
magick_channel() {
  # The drop colour's own channel shows the form as paper: what stays dark is the ink.
  convert "$1" -channel "$2" -separate -threshold 50% "$3"
}
magick_lat() { convert "$1" -colorspace gray -lat 25x25-5% "$2"; }
magick_threshold() { convert "$1" -colorspace gray -threshold 55% "$2"; }
tesseract_orientation() {
  local o
  o=$(tesseract "$1" - --psm 0 2>&1 | sed -n 's/^Orientation in degrees: //p')
  [ -z "$o" ] || echo "orientation $o"
}
unpaper_deskew() {
  local log a box x1 y1 x2 y2
  log=$(unpaper -vv --overwrite --deskew-scan-range 12 "$1" "$2" 2>&1 || true)
  rm -f "$2"
  a=$(sed -n 's/^rotate ([0-9,]*): //p' <<<"$log" | head -1)
  # unpaper prints the turn that straightens the page, in radians.
  [ -z "$a" ] || echo "angle $(calc "-1 * ($a) * 45 / atan2(1, 1)")"
  # Its border mask (auto-masking before the turn), unless it gave up on the page.
  box=$(grep -m1 '^auto-masking' <<<"$log" | grep -v invalid | sed 's/.*: //' | tr ',' ' ' || true)
  if [ -n "$box" ]; then
    read -r x1 y1 x2 y2 <<<"$box"
    echo "corners $x1 $y1 $x2 $y1 $x2 $y2 $x1 $y2"
  fi
}
export -f magick_deskew magick_channel magick_lat magick_threshold tesseract_orientation unpaper_deskew

magick=0
if wanted magick && have convert && convert -version 2>/dev/null | grep -q ImageMagick; then magick=1; fi
for truth in "$pages"/*.truth; do
  name=$(basename "$truth" .truth)
  family=$(sed -n 's/^family //p' "$truth")
  img=$(page_file "$name")
  if [ $magick = 1 ]; then
    case $family in
    deskew) run_peer "$out/magick-deskew" "$name" magick_deskew "$img";;
    colour-dropout)
      channel=$(sed -n 's/^drop //p' "$truth" | cut -c1 | tr a-z A-Z)
      run_peer "$out/magick-channel" "$name" magick_channel "$img" "$channel" "$out/magick-channel/$name.ink.pgm";;
    binarise)
      run_peer "$out/magick-lat" "$name" magick_lat "$img" "$out/magick-lat/$name.ink.pgm"
      run_peer "$out/magick-threshold" "$name" magick_threshold "$img" "$out/magick-threshold/$name.ink.pgm";;
    esac
  fi
  if wanted tesseract && have tesseract && [ "$family" = orientation ]; then
    run_peer "$out/tesseract" "$name" tesseract_orientation "$img"
  fi
  if wanted unpaper && have unpaper && [ "$family" = deskew ]; then
    run_peer "$out/unpaper" "$name" unpaper_deskew "$img" "$out/unpaper/$name.out.pnm"
  fi
done
tools=()
for t in lthreshold orientation opencv opencv-otsu leptonica magick-deskew magick-lat magick-threshold magick-channel \
         unpaper tesseract; do
  [ -d "$out/$t" ] && tools+=("$t=$out/$t")
done
"$build/bench/pages/score_pages" "$pages" "${tools[@]}"
# Orientation by page kind, with the misses listed.
if grep -qx 'family orientation' "$pages"/*.truth 2>/dev/null; then
  kinds=()
  for t in orientation leptonica tesseract; do [ -d "$out/$t" ] && kinds+=("$t=$out/$t"); done
  "$(dirname "$0")/orientation_by_kind.sh" "$pages" "${kinds[@]}"
fi
# Blank pages have their own runner: ours beside ImageMagick, unpaper's filters, tesseract
# and OpenCV's adaptive threshold.
if wanted blank && grep -qx 'family blank' "$pages"/*.truth 2>/dev/null && [ -x "$build/bench/imagelib/blankpage/blank_page_answers" ]; then
  env -u PEERS "$(dirname "$0")/../imagelib/blankpage/run-blank-peers.sh" "$build" "$pages" "$out/blank"
fi
