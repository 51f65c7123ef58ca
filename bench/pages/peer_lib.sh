# Shared by the peer runners (sourced): which peers to run, a clock, a page's image, and
# one peer's run on one page under a time limit.
#   PEERS="a b"      runs only the peers named (unset: all of them)
#   PEER_TIMEOUT=S   stops a peer after S seconds on a page (0 or unset: no limit)
# The runner sets `pages` to the page set's folder before calling page_file.

have() { command -v "$1" >/dev/null 2>&1; }

# Milliseconds since the epoch, for tools run as commands.
now() { date +%s%3N; }

# Arithmetic and comparisons on the numbers tools print (bc cannot read 1.5e-05).
calc() { awk "BEGIN { print $1 }"; }
export -f calc

page_file() { if [ -f "$pages/$1.ppm" ]; then echo "$pages/$1.ppm"; else echo "$pages/$1.pgm"; fi; }

wanted() { [ -z "${PEERS+x}" ] || [[ " $PEERS " == *" $1 "* ]]; }

# Runs a command under the limit, S seconds times the factor given first (a program that
# runs a whole set in one process gets the limit of all its pages).
limited() {
  local factor=$1
  shift
  if [ "${PEER_TIMEOUT:-0}" -gt 0 ]; then
    timeout -k 5 $(( PEER_TIMEOUT * factor )) "$@"
  else
    "$@"
  fi
}

timed_out() { [ "$1" = 124 ] || [ "$1" = 137 ]; }

# Runs COMMAND ARGS (a program or an exported shell function printing the answer's key
# lines) on one page and writes DIR/NAME.answer with the time taken. A peer stopped by the limit answers
# `timeout 1` and the lines in $timeout_lines (what a timeout counts as), and is reported
# on stderr.
run_peer() {
  local dir=$1 name=$2 t0 rc=0 lines ms
  shift 2
  mkdir -p "$dir"
  t0=$(now)
  lines=$(limited 1 bash -c '"$@"' _ "$@") || rc=$?
  ms=$(( $(now) - t0 ))
  if timed_out "$rc"; then
    lines="${timeout_lines:+$timeout_lines$'\n'}timeout 1"
    echo "timeout: $(basename "$dir") on $name after $ms ms" >&2
  fi
  printf '%s%stime_ms %s\n' "$lines" "${lines:+$'\n'}" "$ms" >"$dir/$name.answer"
}

# Runs a peer program over the whole set (NAME COMMAND...), limited to the time of all its
# pages; a stop is reported, and the pages it did not reach have no answer.
run_set() {
  local name=$1 count rc=0
  shift
  count=$(find "$pages" -maxdepth 1 -name '*.truth' | wc -l)
  limited "$count" "$@" || rc=$?
  if timed_out "$rc"; then
    echo "timeout: $name stopped on the set" >&2
  elif [ "$rc" != 0 ]; then
    echo "$name failed ($rc)" >&2
  fi
  return 0
}
