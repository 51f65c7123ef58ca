#!/usr/bin/env bash
# The whole-page crop on feeder pages and the multi-document crop on the flatbed layouts,
# ours beside the peers a user would otherwise pick (run-peers.sh: OpenCV Otsu contours
# with minAreaRect, leptonica pixFindSkew, ImageMagick -deskew, unpaper's mask and
# deskew), on the same pages, scored by crop_sizes.py (the feeder pages split by backing).
#   [SETS="feeder flatbed"] [PEER_TIMEOUT=S] bench/pages/crop-peers.sh BUILD_DIR OUT [FEEDER_PAGES]
# BUILD_DIR is a Release build with benchmarks on. The feeder set is the deskew family at
# salt 23 (feeder_crop_pages' pages), FEEDER_PAGES of them (36 by default; all 64 take
# about 15 minutes for ImageMagick and unpaper each at a load of 15). PEER_TIMEOUT stops a
# peer after S seconds on a page (reported, and counted in the tables' timeouts): at a
# load of 50 ImageMagick's -deskew once took 12 minutes on a single page. The peers run
# one after the other; to run them side by side, see run-peers.sh's PEERS.
set -euo pipefail
build=$1 out=$2 count=${3:-36}
here=$(dirname "$0")
mkdir -p "$out"
for set in ${SETS:-feeder flatbed}; do
  if [ "$set" = feeder ]; then
    if [ ! -d "$out/feeder" ]; then
      "$build/tests/pages/synth/make_pages" --out "$out/feeder" --salt 23 --per-family "$count" --family deskew --jobs 2
    fi
    "$build/bench/imagelib/cropdeskew/feeder_crop_pages" --pages "$count" --salt 23 --answers "$out/ours-feeder" >/dev/null
    by=(--by backing)
  else
    "$build/bench/imagelib/multicrop/deskew_crop_pages" --layouts --pages 36 --write "$out/flatbed" \
      --answers "$out/ours-flatbed" >/dev/null
    by=()
  fi
  env -u PEERS "$here/run-peers.sh" "$build" "$out/$set" "$out/peers-$set" >/dev/null
  tools=("ours=$out/ours-$set")
  for t in opencv leptonica magick-deskew unpaper; do
    [ -d "$out/peers-$set/$t" ] && tools+=("$t=$out/peers-$set/$t")
  done
  echo "$set pages:"
  python3 "$here/crop_sizes.py" "${by[@]}" "$out/$set" "${tools[@]}"
done
