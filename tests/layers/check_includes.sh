#!/usr/bin/env bash
# The layers' include rules, checked over the source tree:
#   image library: the engines (every folder of imagelib/ but services, helpers and
#   exports) include nothing of the exports; the services and the helpers include no
#   engine and no export, and the services no helper (the driver compiles the services
#   in without the helpers);
#   driver: the device layer includes nothing of the API, the job or the pipeline; the job
#   and the pipeline do not use the API's device-call helpers.
#   check_includes.sh SOURCE_ROOT
set -euo pipefail
cd "$1"

failed=0
# forbid WHY PATTERN FOLDER...: no source under the folders includes a header whose path
# starts with PATTERN (an extended regular expression).
forbid() {
  local why=$1 pattern=$2
  shift 2
  local hits
  hits=$(grep -rnE --include='*.h' --include='*.cpp' \
    "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"($pattern)" "$@" 2>/dev/null || true)
  if [ -n "$hits" ]; then
    echo "$why:" >&2
    echo "$hits" >&2
    failed=1
  fi
}

for layer in imagelib/services imagelib/helpers imagelib/exports driver/device driver/job driver/api; do
  [ -d "$layer" ] || { echo "no folder $layer under $PWD" >&2; exit 1; }
done

mapfile -t engines < <(find imagelib -mindepth 1 -maxdepth 1 -type d \
  ! -name services ! -name helpers ! -name exports | sort)
engine_paths=$(printf '%s/|' "${engines[@]}")
engine_paths=${engine_paths%|}

forbid "an engine includes an export's header" 'imagelib/exports/' "${engines[@]}"
forbid "the services or the helpers include an engine or an export" "$engine_paths|imagelib/exports/" \
  imagelib/services imagelib/helpers
forbid "the services include a helper" 'imagelib/helpers/' imagelib/services
forbid "the device layer includes a layer above it" 'driver/(api|job|pipeline)/' driver/device
forbid "the job or the pipeline uses the API's device-call helpers" 'driver/api/device_call\.h' \
  driver/job driver/pipeline

exit $failed
