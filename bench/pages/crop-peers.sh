#!/usr/bin/env bash
# The whole-page crop on feeder pages and the multi-document crop on the flatbed layouts,
# ours beside the peers a user would otherwise pick (run-peers.sh: OpenCV Otsu contours
# with minAreaRect, leptonica pixFindSkew, ImageMagick -deskew, unpaper's mask and
# deskew), on the same pages, scored by crop_sizes.py.
#   bench/pages/crop-peers.sh BUILD_DIR OUT [FEEDER_PAGES]
# BUILD_DIR is a Release build with benchmarks on. The feeder set is the deskew family at
# salt 23 (feeder_crop_pages' pages), FEEDER_PAGES of them (36 by default).
set -euo pipefail
build=$1 out=$2 count=${3:-36}
here=$(dirname "$0")
mkdir -p "$out"
if [ ! -d "$out/feeder" ]; then
  "$build/tests/pages/synth/make_pages" --out "$out/feeder" --salt 23 --per-family "$count" --family deskew --jobs 2
fi
"$build/bench/imagelib/cropdeskew/feeder_crop_pages" --pages "$count" --salt 23 --answers "$out/ours-feeder" >/dev/null
"$build/bench/imagelib/multicrop/deskew_crop_pages" --layouts --pages 36 --write "$out/flatbed" \
  --answers "$out/ours-flatbed" >/dev/null
for set in feeder flatbed; do
  "$here/run-peers.sh" "$build" "$out/$set" "$out/peers-$set" >/dev/null
  tools=("ours=$out/ours-$set")
  for t in opencv leptonica magick-deskew unpaper; do
    [ -d "$out/peers-$set/$t" ] && tools+=("$t=$out/peers-$set/$t")
  done
  echo "$set pages:"
  python3 "$here/crop_sizes.py" "$out/$set" "${tools[@]}"
done
