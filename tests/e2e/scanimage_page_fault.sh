#!/usr/bin/env bash
# A page that fails part way through a batch: "scanimage --batch" ends within seconds with
# the page's status, the pages scanned before it are whole, and a second scanimage run on
# the same scanner (the same profile) then scans its first page.
#   scanimage_page_fault.sh BACKEND_DIR DRIVER_DIR VELTRO_DIR MODEL_FILE STATUS PAGES CHECK... -- ARGS...
# STATUS: scanimage's message for the failed page; PAGES: the whole pages before it; CHECK:
# the command that checks one good page, with {} where the page's file goes.
set -euo pipefail
source "$(dirname "$0")/scanimage_setup.sh" "$4" "$1" "$2" "$3"
status_text=$5
pages=$6
shift 6
check=()
while [ "$1" != "--" ]; do check+=("$1"); shift; done
shift
# Seconds a run may take; a run still alive then is hung (SIGTERM may not end it).
watchdog=30

# run NAME SCANIMAGE_ARGS...: one scanimage run, killed when it outlives the watchdog;
# sets $status.
run() {
  local name=$1
  shift
  "$SCANIMAGE" --format=pnm --batch="$work/$name%d.pnm" "$@" 2>"$work/$name.stderr" &
  end_status $! $((watchdog * 10)) "$work/$name.stderr" "$name run, after ${watchdog}s"
}

# check_pages NAME COUNT: exactly COUNT pages, each passing CHECK.
check_pages() {
  expect_pages "$1" "$2" "$work/$1.stderr"
  for ((n = 1; n <= $2; n++)); do
    "${check[@]/\{\}/$work/$1$n.pnm}"
  done
}

run fault "$@"
if [ "$status" -eq 0 ] || ! grep -qF "$status_text" "$work/fault.stderr"; then
  echo "expected a failed scan with \"$status_text\"; scanimage exited with $status:" >&2
  cat "$work/fault.stderr" >&2
  exit 1
fi
check_pages fault "$pages"
echo "the batch ended with \"$status_text\" after $pages whole pages"

run again --batch-count=1 "$@"
if [ "$status" -ne 0 ]; then
  echo "the second scanimage run failed with $status:" >&2
  cat "$work/again.stderr" >&2
  exit 1
fi
check_pages again 1
echo "the scanner scanned again"
