#!/usr/bin/env bash
# Installs the Debian 12 packages that one use of the source tree needs:
#   install-deps.sh build   building and installing the libraries (tests and benchmarks off)
#   install-deps.sh demo    tools/demo.sh: a Release build tree with the scanner emulator,
#                           a rendered page and scanimage
#   install-deps.sh test    (the default) everything the test suite and benchmarks use
set -euo pipefail
set_name=${1:-test}

build=(cmake g++ make pkg-config libusb-1.0-0-dev libsane-dev)
# The test tree, which holds the emulator and the page renderer, configures with these.
test_tree=(libgtest-dev libgmock-dev googletest libjpeg62-turbo-dev libtiff-dev libfreetype-dev)
page_fonts=(fonts-dejavu-core fonts-liberation fonts-urw-base35)
demo=("${build[@]}" "${test_tree[@]}" "${page_fonts[@]}" sane-utils imagemagick)
# Test oracles, the manual page's rendering, and the fonts of the orientation pages in
# other scripts (Chinese, Japanese, Korean).
test=("${demo[@]}" libbenchmark-dev libjpeg-turbo-progs jpeginfo libtiff-tools man-db
  libzbar-dev zint fonts-wqy-microhei fonts-ipafont-gothic fonts-nanum)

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
