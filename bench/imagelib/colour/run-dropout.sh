#!/usr/bin/env bash
# Colour dropout on rendered forms beside ImageMagick's channel separation and threshold
# and a global Otsu threshold; background processing on tinted pages.
#   bench/imagelib/colour/run-dropout.sh BUILD OUT [PAGES_PER_SET]
# BUILD is a build with benchmarks on (make_pages and dropout_pages).
set -euo pipefail
build=$1 out=$2 n=${3:-12}
pages=$out/pages
mkdir -p "$pages" "$out/drop" "$out/auto" "$out/otsu" "$out/magick-channel" "$out/magick-gray"
"$build/tests/pages/synth/make_pages" --out "$pages" --family colour-dropout --per-family "$n" --salt 5 >/dev/null
for tool in drop auto otsu; do
  "$build/bench/imagelib/colour/dropout_pages" $tool "$pages" "$out/$tool"
done
tools=("ours-colour-given=$out/drop" "ours-automatic=$out/auto" "global-otsu=$out/otsu")
if command -v convert >/dev/null 2>&1 && convert -version 2>/dev/null | grep -q ImageMagick; then
  for truth in "$pages"/*.truth; do
    name=$(basename "$truth" .truth)
    case $(sed -n 's/^drop //p' "$truth") in green) ch=G;; blue) ch=B;; *) ch=R;; esac
    convert "$pages/$name.ppm" -channel "$ch" -separate -threshold 50% "$out/magick-channel/$name.ink.pgm"
    convert "$pages/$name.ppm" -colorspace gray -threshold 50% "$out/magick-gray/$name.ink.pgm"
  done
  tools+=("magick-channel-50%=$out/magick-channel" "magick-gray-50%=$out/magick-gray")
fi
"$build/bench/imagelib/colour/dropout_pages" score "$pages" "${tools[@]}"

# Background processing on the tinted pages of the binarisation family.
"$build/tests/pages/synth/make_pages" --out "$out/tinted" --family binarise --per-family "$n" --salt 5 >/dev/null
"$build/bench/imagelib/colour/dropout_pages" background "$out/tinted"
