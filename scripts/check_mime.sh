#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The MIME package as the desktop's database takes it (both globs, no complaint), and the
# desktop entry opening those types with the file it is given.
# Usage: check_mime.sh MIME_XML DESKTOP_FILE UPDATE_MIME_DATABASE
set -euo pipefail
mime=$1 desktop=$2 update=$3
d=$(mktemp -d)
trap 'rm -rf "$d"' EXIT
mkdir -p "$d/packages"
cp "$mime" "$d/packages/"
out=$("$update" "$d" 2>&1 | grep -v -e "^Note that" -e "^set by" -e "^environment" -e "^be able" \
      -e "^directories" -e "^- " -e "^$" || true)
fail=0
[ -z "$out" ] || { echo "update-mime-database: $out"; fail=1; }
for glob in 'application/x-ksvmon-graphs:*.ngd' 'application/x-ksvmon-recording:*.ksvrec'; do
  grep -qxF "$glob" "$d/globs" || { echo "glob missing: $glob"; fail=1; }
done
grep -qxF 'MimeType=application/x-ksvmon-graphs;application/x-ksvmon-recording;' "$desktop" ||
  { echo "$desktop: MimeType"; fail=1; }
grep -qxF 'Exec=ksvmon %f' "$desktop" || { echo "$desktop: Exec"; fail=1; }
exit $fail
