#!/usr/bin/env bash
# Installs the Debian 12 packages that one use of the source tree needs:
#   install-deps.sh build   building and installing the libraries (tests and benchmarks off)
#   install-deps.sh demo    tools/demo.sh: a Release build tree with the test tree, which
#                           holds the scanner emulator and the page renderer, and scanimage
#   install-deps.sh test    (the default) everything the test suite and benchmarks use,
#                           and the fonts of the glyph data generator
#                           (-DPELVOX_BUILD_GLYPH_TEMPLATES=ON)
set -euo pipefail
set_name=${1:-test}

build=(cmake g++ make pkg-config libusb-1.0-0-dev libsane-dev)
# The test tree, which holds the emulator and the page renderer, configures only with
# these: the libraries it links, the programs its tests run (test oracles, the manual
# page's rendering, the SANE front end, udevadm and SANE's own udev rules that the
# installed rule is checked against) and the fonts of the rendered pages (Latin, and
# Chinese, Japanese and Korean for the orientation pages).
test_tree=(libgtest-dev libgmock-dev googletest libjpeg62-turbo-dev libtiff-dev libfreetype-dev libpng-dev
  libjpeg-turbo-progs jpeginfo libtiff-tools man-db zint sane-utils imagemagick udev libsane1)
page_fonts=(fonts-dejavu-core fonts-dejavu-extra fonts-liberation fonts-urw-base35
  fonts-wqy-microhei fonts-ipafont-gothic fonts-nanum)
demo=("${build[@]}" "${test_tree[@]}" "${page_fonts[@]}")
# The fonts the glyph data generator draws the orientation engine's glyphs from (its
# held-out fonts are among the page fonts).
glyph_fonts=(fonts-liberation2 fonts-noto-cjk)
# The bounded libFuzzer runs (clang, and compiler-rt's libFuzzer and sanitizer runtimes),
# and OpenCV and Leptonica, which tests and benchmarks compare their results with: without
# them the configure leaves those entries and sources out.
fuzz_and_peers=(clang libclang-rt-dev libopencv-dev libleptonica-dev)
# The benchmarks and their peers, and the generator's fonts; the locale sources that the
# table of process environments generates tr_TR.UTF-8 from (localedef, into its own folder).
test=("${demo[@]}" "${fuzz_and_peers[@]}" libbenchmark-dev libzbar-dev "${glyph_fonts[@]}" locales)

case $set_name in
  build) packages=("${build[@]}") ;;
  demo) packages=("${demo[@]}") ;;
  test) packages=("${test[@]}") ;;
  *) echo "usage: $0 [build|demo|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages of the $set_name set are installed; nothing to do"
  exit 0
fi
echo "install-deps: installing ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
