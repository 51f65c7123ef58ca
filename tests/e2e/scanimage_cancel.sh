#!/usr/bin/env bash
# Ctrl-C (SIGINT) to "scanimage --batch" against the emulated scanner at one moment of the
# scan: scanimage stops the scanner, ends with the cancelled status (2) and leaves the
# pages scanned before the cancel whole. A scanner that has stopped answering is cancelled
# the same way, and a second scanimage run then opens it and scans again.
#   scanimage_cancel.sh BACKEND_DIR DRIVER_DIR VELTRO_DIR MODEL_FILE CHECKER PROFILE MOMENT
# MOMENT: before-first-page (while the job starts), inside-page (the second sheet has been
# fed and its pages are being read), between-pages (the second page is written and the
# next sheet is being fed), hung-scanner (the scanner never answers the read of its
# second sheet), hung-release / hung-media (it never answers a release or a media
# check, which the driver sends inside sane_start), hung-release-after-jam (the second
# sheet jams and its release is never answered, while scanimage stops the failed page), or
# hung-first-media (it never answers the feeder check before the first job starts). The first two hold the scanner at
# their moment (the emulator's pause) until scanimage has taken the signal, so a loaded
# machine cannot let more pages through before it.
set -euo pipefail
source "$(dirname "$0")/scanimage_setup.sh" "$4" "$1" "$2" "$3"
checker=$5
profile=$6
moment=$7
# The moment's pause: the command waits until the signal has been taken.
go=$work/go
case $moment in
  before-first-page) pause="fault pause cmd=0xE4 until=$go" ;;
  inside-page) pause="fault pause at=read sheet=2 until=$go" ;;
  *) pause= ;;
esac
if [ -n "$pause" ]; then
  { cat "$profile"; echo "$pause"; } > "$work/paused.profile"
  export PELVOX_EMULATOR_PROFILE=$work/paused.profile
else
  export PELVOX_EMULATOR_PROFILE=$profile
fi
# The emulator ends no wait of its own: a hung scanner stays hung.
export PELVOX_EMULATOR_TIMEOUT_MS=900000
log=$work/exchanges.log
area=(--source "ADF Duplex" --mode Gray --resolution 200 -x 50 -y 40)
width=393
height=314
salt=$(sed -n 's/.*salt=\([0-9]*\).*/\1/p' "$profile")
# A wait for one moment of the scan, or for scanimage to end, gives up after this long.
watchdog_tenths=600
# scanimage ends this soon after the signal: well inside the driver's silence bound (90 s),
# so a run that only the bound ends fails.
signal_tenths=300

# wait_for COMMAND...: polls until COMMAND succeeds; false when the watchdog runs out.
wait_for() {
  for ((i = 0; i < watchdog_tenths; i++)); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}
sheets_fed() { [ "$(grep -c 'cmd=E6 .*arg=0 status=0' "$log" 2>/dev/null)" -ge "$1" ]; }
page_written() { grep -q "^Scanned page $1\." "$work/stderr" 2>/dev/null; }
logged() { grep -q "$1" "$log" 2>/dev/null; }
ended() { ! kill -0 "$pid" 2>/dev/null; }

# check_pages PREFIX COUNT: exactly COUNT pages, each what the scanner sent (front, rear).
check_pages() {
  expect_pages "$1" "$2" "$work/stderr"
  for ((n = 1; n <= $2; n++)); do
    "$checker" "$(printf "%s/%s%02d.pnm" "$work" "$1" "$n")" "$width" "$height" 8 "$salt" \
      $(((n + 1) / 2)) $(((n + 1) % 2))
  done
}

PELVOX_EMULATOR_LOG=$log "$SCANIMAGE" --format=pnm --batch="$work/c%02d.pnm" "${area[@]}" \
  2>"$work/stderr" &
pid=$!
case $moment in
  before-first-page) wait_for logged 'cmd=E4 pause'; pages=0 ;;
  inside-page) wait_for page_written 2 && wait_for logged 'pause'; pages=2 ;;
  between-pages) wait_for page_written 2; pages=2 ;;
  hung-scanner) wait_for logged 'hang'; pages=2 ;;
  hung-release) wait_for logged 'cmd=E7 hang'; pages=3 ;;
  hung-release-after-jam) wait_for logged 'cmd=E7 hang'; pages=2 ;;
  hung-media|hung-first-media) wait_for logged 'cmd=E8 hang'; pages=0 ;;
  *) echo "unknown moment $moment" >&2; kill -KILL "$pid"; exit 2 ;;
esac
kill -INT "$pid"
if [ -n "$pause" ]; then
  wait_for grep -q "trying to stop scanner" "$work/stderr" || true
  touch "$go"
fi
end_status "$pid" "$signal_tenths" "$work/stderr" "after SIGINT, $moment"
if [ "$status" -ne 2 ] || ! grep -q "Operation was cancel" "$work/stderr"; then
  echo "expected the cancelled status (2), scanimage exited with $status:" >&2
  cat "$work/stderr" >&2
  exit 1
fi
check_pages c "$pages"
echo "cancelled $moment: scanimage ended with the cancelled status, $pages whole pages"

case $moment in
  hung-scanner)
    # The same scanner again: it is opened, its first sheet scanned, and the job that reads
    # ahead into the hung sheet is ended by scanimage's own cancel.
    ;;
  hung-release|hung-release-after-jam|hung-media|hung-first-media)
    # The same scanner, answering again.
    grep -v '^fault' "$profile" > "$work/answering.profile"
    export PELVOX_EMULATOR_PROFILE=$work/answering.profile
    ;;
  *) exit 0 ;;
esac
"$SCANIMAGE" --format=pnm --batch="$work/again%02d.pnm" --batch-count=2 "${area[@]}" \
  2>"$work/stderr" &
pid=$!
if ! wait_for ended; then
  echo "the second scanimage run does not end:" >&2
  cat "$work/stderr" >&2
  kill -KILL "$pid"
  exit 1
fi
if ! wait "$pid"; then
  echo "the second scanimage run failed:" >&2
  cat "$work/stderr" >&2
  exit 1
fi
check_pages again 2
echo "the scanner opened and scanned again"
