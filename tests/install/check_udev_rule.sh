#!/usr/bin/env bash
# Checks a generated udev rule: exactly one rule line per expected USB id pair, each
# giving the device to the logged-in user (uaccess) and to the group "scanner"; with a
# udevadm that has "verify", the file also passes it.
#   check_udev_rule.sh RULE_FILE VID:PID ...   (ids in hexadecimal, 0x optional)
set -euo pipefail
rule=$1
shift

fail() { echo "$rule: $*" >&2; exit 1; }
id4() { printf '%04x' "$((16#${1#0[xX]}))"; }

[ -s "$rule" ] || fail "missing or empty"
rule_lines=$(grep -c 'ATTR{idVendor}' "$rule" || true)
[ "$rule_lines" -eq $# ] || fail "$rule_lines rule lines, expected $#"
for pair in "$@"; do
  vid=$(id4 "${pair%%:*}")
  pid=$(id4 "${pair##*:}")
  line=$(grep -F "ATTR{idVendor}==\"$vid\", ATTR{idProduct}==\"$pid\"," "$rule") ||
    fail "no rule for $vid:$pid"
  for grant in 'TAG+="uaccess"' 'GROUP="scanner"' 'MODE="0664"'; do
    grep -qF "$grant" <<<"$line" || fail "rule for $vid:$pid lacks $grant"
  done
done
grep -q '^LABEL="pelvox_adv_end"$' "$rule" || fail "the end label is missing"
if udevadm verify --help >/dev/null 2>&1; then
  udevadm verify "$rule"
fi
echo "$rule: rules for $*"
