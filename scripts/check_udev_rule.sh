#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The udev rule as the build writes it: without a vendor id the source unchanged; with one the
# rule line matches the USB parent on the id as well, its comment says so; a malformed id fails.
# Usage: check_udev_rule.sh <cmake> <source tree> <scratch folder>
set -uo pipefail
cmake=$1 src=$2 out=$3
module=$src/cmake/KsvUdevRule.cmake rule=$src/packaging/70-ksvmon.rules
mkdir -p "$out" || exit 2
fail() { echo "udev rule: $1"; exit 1; }
gen() { "$cmake" -DSOURCE="$rule" -DOUTPUT="$out/$1" -DVENDOR_ID="$2" -P "$module"; }

gen plain.rules "" || fail "no vendor id: generation failed"
cmp -s "$rule" "$out/plain.rules" || fail "no vendor id: the rule is not the source"

for id in 1A2B 0x1a2b; do
  gen "tight-$id.rules" "$id" || fail "$id: generation failed"
  f=$out/tight-$id.rules
  grep -qxF 'SUBSYSTEM=="hidraw", SUBSYSTEMS=="usb", ATTRS{idVendor}=="1a2b", ATTRS{manufacturer}=="KALVOS", GROUP="ksvmon", MODE="0660", TAG+="uaccess"' "$f" ||
    fail "$id: no tightened rule line"
  [ "$(grep -cv '^#' "$f")" = 1 ] || fail "$id: more than the one rule line"
  grep -q 'vendor id 1a2b' "$f" || fail "$id: the comment does not name the id"
  ! grep -q 'KSV_USB_VENDOR_ID=vvvv' "$f" || fail "$id: the how-to-tighten comment is still there"
  grep -q '^# SPDX-License-Identifier' "$f" || fail "$id: the licence line is gone"
done

for bad in 1A2 1A2B3 xyz1 '1a2b"' ; do
  if gen bad.rules "$bad" >/dev/null 2>&1; then fail "\"$bad\" was taken as a vendor id"; fi
done
echo "udev rule: ok"
