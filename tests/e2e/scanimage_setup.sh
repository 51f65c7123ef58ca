# Sourced by the scanimage scripts: a working folder ($work, removed at exit) with the
# SANE configuration that loads the backend, and the library path to the given folders of
# the build (the backend's first; the backend finds the driver and image libraries by the
# loader's search after its fixed folders).
#   source scanimage_setup.sh MODEL_FILE LIBRARY_DIR...
# The front end is run as "$SCANIMAGE", the path the configure found (the test's
# environment gives it).
: "${SCANIMAGE:?the test environment names no scanimage (pelvox_emulated_test FRONT_END)}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "pelvox_adv" > "$work/dll.conf"
cp "$1" "$work/DeviceList_pelvox.conf"
export SANE_CONFIG_DIR=$work
export LD_LIBRARY_PATH="$(IFS=:; echo "${*:2}")${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"

# expect_pages PREFIX COUNT STDERR: exactly COUNT pages named PREFIX*.pnm in $work; else
# the front end's messages (STDERR) and a failed test.
expect_pages() {
  local found
  found=$(find "$work" -name "$1*.pnm" | wc -l)
  if [ "$found" -ne "$2" ]; then
    echo "expected $2 whole pages ($1), found $found" >&2
    cat "$3" >&2
    exit 1
  fi
}

# end_status PID TENTHS STDERR WHAT: waits up to TENTHS tenths of a second for the front
# end PID to end and sets $status to its exit status. One still running then is hung: it
# is killed (SIGTERM may not end it) and the test fails with its messages (STDERR).
end_status() {
  # By the clock, not by counted sleeps: on a loaded machine each sleep takes longer.
  local deadline=$((SECONDS + ($2 + 9) / 10))
  while [ "$SECONDS" -lt "$deadline" ]; do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$1" 2>/dev/null; then
    echo "scanimage still runs ($4):" >&2
    cat "$3" >&2
    kill -KILL "$1"
    exit 1
  fi
  set +e
  wait "$1"
  status=$?
  set -e
}
