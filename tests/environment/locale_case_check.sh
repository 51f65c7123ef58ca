#!/usr/bin/env bash
# The stack compares and parses its texts (option values, configuration keys, names) by
# ASCII case rules (include/pelvox/ascii_case.h): the C library's case functions follow
# the front end's locale, and under tr_TR 'I' and 'i' are not one letter. A sanitizer
# build cannot show it by running (its strcasecmp is ASCII), so the sources are read.
#   locale_case_check.sh SOURCE_ROOT
set -euo pipefail
cd "$1"
calls='\b(strn?casecmp|to(upper|lower)|is(alpha|alnum|upper|lower|space|print|punct|graph|cntrl))\s*\('
found=$(grep -rnE "$calls" backend driver imagelib --include='*.cpp' --include='*.h' |
  grep -vE '^[^:]+:[0-9]+:\s*//' || true)
if [ -n "$found" ]; then
  echo "case functions that follow the locale (use pelvox/ascii_case.h):" >&2
  echo "$found" >&2
  exit 1
fi
echo "no locale-dependent case function in backend/, driver/, imagelib/"
