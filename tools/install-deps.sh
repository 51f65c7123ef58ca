#!/usr/bin/env bash
# Installs what building, testing and the demo need on Debian 12 (clang and its
# runtime for the bounded libFuzzer runs of the fuzz targets).
set -euo pipefail
packages=(
  cmake g++ make pkg-config clang libclang-rt-14-dev
  libusb-1.0-0-dev libsane-dev sane-utils
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libjpeg62-turbo-dev libjpeg-turbo-progs jpeginfo libtiff-tools libtiff-dev
  imagemagick man-db libzbar-dev
  libfreetype-dev fonts-dejavu-core fonts-liberation fonts-urw-base35
  fonts-wqy-microhei fonts-nanum zint
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
