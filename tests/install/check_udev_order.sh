#!/usr/bin/env bash
# Runs "udevadm test" on the installed rule against a made-up USB device with the given
# ids, inside a private mount namespace (a sysfs tree of its own, the rule in
# /etc/udev/rules.d, /run and /dev on scratch file systems), so nothing of the system
# changes. Checks that the rule is read before SANE's 60-libsane1.rules (Debian package
# libsane1, which the test set installs), whose autosuspend switch-off keys on
# libsane_matched, and what the device gets.
#   check_udev_order.sh RULE_FILE VID:PID UDEVADM
# Exits 77 (skipped) where no mount namespace can be made.
set -euo pipefail
rule=$(readlink -f "$1")
id4() { printf '%04x' "$((16#${1#0[xX]}))"; }
vid=$(id4 "${2%%:*}")
pid=$(id4 "${2##*:}")
udevadm=$3

if [ "${PELVOX_IN_NAMESPACE:-}" != 1 ]; then
  unshare -m --propagation private true 2>/dev/null || { echo "no mount namespace"; exit 77; }
  exec env PELVOX_IN_NAMESPACE=1 unshare -m --propagation private bash "$0" "$@"
fi

[ "$(readlink /proc/self/ns/mnt)" != "$(readlink /proc/1/ns/mnt)" ] ||
  { echo "not in a mount namespace of its own" >&2; exit 1; }
# Only scratch file systems are written below, and nothing is removed: they go with the
# namespace. /dev keeps only null; udevadm writes device links into /dev and its
# database into /run.
mount -t tmpfs none /run
touch /run/null
mount --bind /dev/null /run/null
mount -t tmpfs none /dev
touch /dev/null
mount --bind /run/null /dev/null
mount -t tmpfs none /sys
mount -t tmpfs none /etc/udev/rules.d
cp "$rule" /etc/udev/rules.d/

# device DIR VID PID: a USB device as the kernel shows it, autosuspend on.
device() {
  local dir=/sys/devices/pci0000:00/0000:00:14.0/usb1/$1
  mkdir -p /sys/bus/usb "$dir/power"
  printf 'MAJOR=189\nMINOR=%s\nDEVNAME=bus/usb/001/%03d\nDEVTYPE=usb_device\nDRIVER=usb\nPRODUCT=%s/%s/100\nBUSNUM=001\nDEVNUM=%03d\n' \
    "${1#1-}" "${1#1-}" "$2" "$3" "${1#1-}" > "$dir/uevent"
  echo "$2" > "$dir/idVendor"
  echo "$3" > "$dir/idProduct"
  echo auto > "$dir/power/control"
  ln -s /sys/bus/usb "$dir/subsystem"
  echo "$dir"
}
run() { SYSTEMD_DEVICE_VERIFY_SYSFS=0 "$udevadm" test --action=add "$1" 2>&1; }

fail() { echo "$*" >&2; echo "$out" >&2; exit 1; }
scanner=$(device 1-2 "$vid" "$pid")
out=$(run "$scanner")
name=$(basename "$rule")
order=$(grep -o 'Reading rules file: .*' <<<"$out" | sed 's|.*/||')
ours=$(grep -nxF "$name" <<<"$order" | cut -d: -f1)
[ -n "$ours" ] || fail "udevadm did not read $name"
# Without SANE's rules there is no order to check: that is a failure, not a pass.
sane=$(grep -nxF 60-libsane1.rules <<<"$order" | cut -d: -f1 || true)
[ -n "$sane" ] || fail "udevadm did not read 60-libsane1.rules (Debian package libsane1)"
[ "$ours" -lt "$sane" ] || fail "$name is read after 60-libsane1.rules"
# With the flag set in time, SANE's rule switches autosuspend off as well.
grep -q '60-libsane1.rules:[0-9]* ATTR .*power/control' <<<"$out" ||
  fail "60-libsane1.rules did not act on the scanner"
grep -q "$name:[0-9]* GROUP" <<<"$out" || fail "no group from $name"
grep -qx 'libsane_matched=yes' <<<"$out" || fail "libsane_matched is not set"
grep -q '^TAGS=.*:uaccess:' <<<"$out" || fail "no uaccess tag"
grep -q "$name:[0-9]* ATTR .*power/control.* 'on'" <<<"$out" ||
  fail "$name did not switch autosuspend off"

# Another device on the bus is left alone.
other=$(device 1-3 "$vid" "$(printf '%04x' $(( (16#$pid + 1) % 65536 )))")
out=$(run "$other")
if grep -q "$name:[0-9]*" <<<"$out"; then fail "$name acted on another device"; fi
echo "$name: read before SANE's rules; group, uaccess, libsane_matched and autosuspend off"
