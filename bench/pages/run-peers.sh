#!/usr/bin/env bash
# Runs the peers a user would pick on a page set and prints the scorer's table per family.
#   bench/pages/run-peers.sh BUILD_DIR PAGES OUT
# BUILD_DIR is a build with benchmarks on (make_pages, score_pages and the peer programs);
# PAGES is a set from make_pages. A peer that is not installed is skipped.
set -euo pipefail
build=$1 pages=$2 out=$3
mkdir -p "$out"
tools=()

have() { command -v "$1" >/dev/null 2>&1; }
# Milliseconds since the epoch, for tools run as commands.
now() { date +%s%3N; }

# Our own dynamic threshold (lThreshold) and orientation detection run beside the peers.
for peer in lthreshold orientation opencv leptonica; do
  exe="$build/bench/pages/peer_$peer"
  if [ -x "$exe" ]; then
    if [ "$peer" = opencv ]; then
      "$exe" "$pages" "$out/opencv" "$out/opencv-otsu"
      tools+=("opencv-otsu=$out/opencv-otsu")
    else
      "$exe" "$pages" "$out/$peer"
    fi
    tools+=("$peer=$out/$peer")
  else
    echo "skipped $peer: not built" >&2
  fi
done

# Writes the answer of one page: the key lines given, then the time taken.
answer() { printf '%stime_ms %s\n' "$3" "$4" >"$1/$2.answer"; }

page_file() { if [ -f "$pages/$1.ppm" ]; then echo "$pages/$1.ppm"; else echo "$pages/$1.pgm"; fi; }

for truth in "$pages"/*.truth; do
  name=$(basename "$truth" .truth)
  family=$(sed -n 's/^family //p' "$truth")
  img=$(page_file "$name")
  if have convert && convert -version 2>/dev/null | grep -q ImageMagick; then
    mkdir -p "$out/magick-deskew" "$out/magick-lat" "$out/magick-threshold"
    case $family in
    deskew)
      t0=$(now)
      # ImageMagick reports the turn that straightens the page: the skew is its negative.
      a=$(convert "$img" -deskew 40% -format '%[deskew:angle]' info:)
      answer "$out/magick-deskew" "$name" "angle $(echo "-1 * $a" | bc -l)"$'\n' $(( $(now) - t0 ));;
    colour-dropout)
      # The drop colour's own channel shows the form as paper: what stays dark is the ink.
      channel=$(sed -n 's/^drop //p' "$truth" | cut -c1 | tr a-z A-Z)
      mkdir -p "$out/magick-channel"
      t0=$(now)
      convert "$img" -channel "$channel" -separate -threshold 50% "$out/magick-channel/$name.ink.pgm"
      answer "$out/magick-channel" "$name" "" $(( $(now) - t0 ));;
    binarise)
      t0=$(now)
      convert "$img" -colorspace gray -lat 25x25-5% "$out/magick-lat/$name.ink.pgm"
      answer "$out/magick-lat" "$name" "" $(( $(now) - t0 ))
      t0=$(now)
      convert "$img" -colorspace gray -threshold 55% "$out/magick-threshold/$name.ink.pgm"
      answer "$out/magick-threshold" "$name" "" $(( $(now) - t0 ));;
    esac
  fi
  if have tesseract && [ "$family" = orientation ]; then
    mkdir -p "$out/tesseract"
    t0=$(now)
    o=$(tesseract "$img" - --psm 0 2>&1 | sed -n 's/^Orientation in degrees: //p')
    answer "$out/tesseract" "$name" "${o:+orientation $o$'\n'}" $(( $(now) - t0 ))
  fi
  if have unpaper && [ "$family" = deskew ]; then
    mkdir -p "$out/unpaper"
    t0=$(now)
    log=$(unpaper -vv --overwrite --deskew-scan-range 12 "$img" "$out/unpaper/$name.out.pnm" 2>&1 || true)
    rm -f "$out/unpaper/$name.out.pnm"
    a=$(sed -n 's/^rotate ([0-9,]*): //p' <<<"$log" | head -1)
    # Its border mask (auto-masking before the turn), unless it gave up on the page.
    box=$(grep -m1 '^auto-masking' <<<"$log" | grep -v invalid | sed 's/.*: //' | tr ',' ' ' || true)
    corners=""
    if [ -n "$box" ]; then
      read -r x1 y1 x2 y2 <<<"$box"
      corners="corners $x1 $y1 $x2 $y1 $x2 $y2 $x1 $y2"$'\n'
    fi
    # unpaper prints the turn that straightens the page, in radians.
    answer "$out/unpaper" "$name" "${a:+angle $(echo "-1 * $a * 45 / a(1)" | bc -l)$'\n'}$corners" $(( $(now) - t0 ))
  fi
done
for t in magick-deskew magick-lat magick-threshold magick-channel unpaper tesseract; do
  [ -d "$out/$t" ] && tools+=("$t=$out/$t")
done
"$build/bench/pages/score_pages" "$pages" "${tools[@]}"
# Orientation by page kind, with the misses listed.
if grep -qx 'family orientation' "$pages"/*.truth 2>/dev/null; then
  kinds=()
  for t in orientation leptonica tesseract; do [ -d "$out/$t" ] && kinds+=("$t=$out/$t"); done
  "$(dirname "$0")/orientation_by_kind.sh" "$pages" "${kinds[@]}"
fi
# Blank pages have their own runner: ours beside ImageMagick, unpaper's filters and tesseract.
if grep -qx 'family blank' "$pages"/*.truth 2>/dev/null && [ -x "$build/bench/imagelib/blankpage/blank_page_answers" ]; then
  "$(dirname "$0")/../imagelib/blankpage/run-blank-peers.sh" "$build" "$pages" "$out/blank"
fi
