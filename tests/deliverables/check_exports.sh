#!/usr/bin/env bash
# Each build of the driver library exports exactly the image-library names of its kind and
# QV calls from the QV header only; the device reset only in the older build, and every
# build the same QV calls apart from it.
#   check_exports.sh QV_API_HEADER NM KIND:LIBRARY ...
# NM is the build's nm; KIND is reference, near or older.
set -euo pipefail
header=$1
nm=$2
shift 2

common="FreeMemory IdentifyProductSetting InitializeLib JpegCrop JpegCropCont JpegCropContEx JpegCropEx
JpegDecoder JpegEncoder JpegEncoderEXIF SetDebugMode TerminateLib"
declare -A image=(
  [reference]="$common GetVeltroVersion JpegDecoderEXIF"
  [near]="$common GetVeltroVersion"
  [older]="$common"
)
declared=$(grep -o '^QV_FUNCTION(QV[A-Za-z0-9_]*' "$header" | sed 's/QV_FUNCTION(//' | sort)
sorted() { tr ' ' '\n' | grep -v '^$' | sort; }

failed=0
first_qv=""
for entry in "$@"; do
  kind=${entry%%:*}
  library=${entry#*:}
  exported=$("$nm" -D --defined-only "$library" | awk '$2 ~ /^[TWiV]$/ {print $3}' | sed 's/@.*//' | sort -u)
  want_image=$(echo "${image[$kind]}" | sorted)
  got_image=$(echo "$exported" | grep -v '^QV' || true)
  if [ "$got_image" != "$want_image" ]; then
    echo "$library ($kind): image-library names differ:" >&2
    diff <(echo "$want_image") <(echo "$got_image") >&2 || true
    failed=1
  fi
  got_qv=$(echo "$exported" | grep '^QV' || true)
  undeclared=$(comm -13 <(echo "$declared") <(echo "$got_qv"))
  if [ -n "$undeclared" ]; then
    echo "$library ($kind): exports QV names the header does not declare: $undeclared" >&2
    failed=1
  fi
  if [ "$kind" != older ] && echo "$got_qv" | grep -qx QVResetDevice; then
    echo "$library ($kind): exports QVResetDevice" >&2
    failed=1
  fi
  without_reset=$(echo "$got_qv" | grep -vx QVResetDevice || true)
  if [ -z "$first_qv" ]; then
    first_qv=$without_reset
  elif [ "$without_reset" != "$first_qv" ]; then
    echo "$library ($kind): QV calls differ from the first build's:" >&2
    diff <(echo "$first_qv") <(echo "$without_reset") >&2 || true
    failed=1
  fi
done
exit $failed
