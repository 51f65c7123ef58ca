#!/bin/sh
# Runs a bounded fuzz run for a share of NOMINAL seconds that follows the cores the suite
# may use: all of it on 8 cores or more, cores/8 of it on fewer, where the suite's other
# tests wait for the same cores; never less than 5 seconds. Each argument @SECONDS@ of
# COMMAND is replaced by that length.
# Usage: fuzz_time_box.sh NOMINAL COMMAND [ARG...]
set -eu
nominal=$1
shift
cores=$(nproc 2>/dev/null || echo 1)
[ "$cores" -le 8 ] || cores=8
seconds=$((nominal * cores / 8))
[ "$seconds" -ge 5 ] || seconds=5
echo "fuzz time box: $seconds of $nominal seconds ($cores cores)"
for arg; do
  shift
  [ "$arg" != @SECONDS@ ] || arg=$seconds
  set -- "$@" "$arg"
done
exec "$@"
