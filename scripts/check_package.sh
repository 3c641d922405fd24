#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Debian package from a build folder configured with -DCMAKE_INSTALL_PREFIX=/usr
# (scripts/test.sh configures build/ so) and checks it as a lab's administrator would get it:
# every file in its place, Depends computed, the executable built for /usr/bin, lintian without
# errors, and the installed desktop entry and AppStream metadata accepted by their validators.
#   check_package.sh [BUILD]    (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}

rm -f "$BUILD"/ksvmon_*.deb
cmake --build "$BUILD" --target package -j"${JOBS:-$(nproc)}"
shopt -s nullglob
debs=("$BUILD"/ksvmon_*_*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "check_package: expected one ksvmon_<version>_<arch>.deb in $BUILD" >&2; exit 1; }
DEB=${debs[0]}
echo "== $DEB"
dpkg-deb -I "$DEB"

fail=0
contents=$(dpkg-deb -c "$DEB" | awk '{print $6}' | sed 's#^\./#/#')
want=(/usr/bin/ksvmon
      /usr/share/applications/ru.kalvos.ksvmon.desktop
      /usr/share/mime/packages/ru.kalvos.ksvmon.xml
      /usr/share/icons/hicolor/scalable/apps/ksvmon.svg
      /usr/share/metainfo/ru.kalvos.ksvmon.metainfo.xml
      /etc/ksvmon/ksvmon.ini
      /usr/share/man/man1/ksvmon.1.gz
      /usr/lib/udev/rules.d/70-ksvmon.rules
      /usr/share/doc/ksvmon/README.md
      /usr/share/doc/ksvmon/file-formats.md
      /usr/share/doc/ksvmon/simulator.md
      /usr/share/doc/ksvmon/copyright
      /usr/share/doc/ksvmon/changelog.gz)
for size in 16 32 48 64 128 256; do want+=("/usr/share/icons/hicolor/${size}x${size}/apps/ksvmon.png"); done
# The export and fit tools go with the program whenever the tree builds them.
for tool in ksvmon-export ksvmon-fit; do
  if [ -n "$(find "$BUILD" -name "$tool" -type f -perm -u+x -print -quit)" ]; then
    want+=("/usr/bin/$tool" "/usr/share/man/man1/$tool.1.gz")
  fi
done
# So does the recorder, with its service, its user and its manual page.
recorder=0
if [ -n "$(find "$BUILD" -name ksvmon-recorder -type f -perm -u+x -print -quit)" ]; then
  recorder=1
  want+=(/usr/bin/ksvmon-recorder /usr/share/man/man1/ksvmon-recorder.1.gz
         /usr/lib/systemd/system/ksvmon-recorder.service /usr/lib/sysusers.d/ksvmon.conf)
fi
for f in "${want[@]}"; do
  grep -qxF "$f" <<<"$contents" || { echo "check_package: $f is missing" >&2; fail=1; }
done

depends=$(dpkg-deb -f "$DEB" Depends)
for lib in libqt6widgets6 libhidapi-hidraw0 libudev1 libsqlite3-0 qt6-qpa-plugins; do
  grep -q "\b$lib\b" <<<"$depends" || { echo "check_package: Depends lacks $lib" >&2; fail=1; }
done

# The recorder's unit as systemd reads it (its executable taken from the package), its
# exposure score at most 3.0, devices for hidraw only; the sysusers.d file; the stripped
# recorder answers and needs no display libraries.
check_service() {
  local root=$1 unit=$1/usr/lib/systemd/system/ksvmon-recorder.service bad=0
  local scratch
  scratch=$(mktemp -d)
  sed "s#^ExecStart=/usr/bin/ksvmon-recorder#ExecStart=$root/usr/bin/ksvmon-recorder#" "$unit" \
    >"$scratch/ksvmon-recorder.service"
  # The manual page is checked in the package's files above, not in the host's manual.
  systemd-analyze verify --man=no "$scratch/ksvmon-recorder.service" ||
    { echo "check_package: systemd-analyze verify rejects the unit" >&2; bad=1; }
  local report score
  report=$(systemd-analyze security --offline=yes "$unit" 2>&1) || true
  score=$(sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p' <<<"$report")
  echo "== exposure of ksvmon-recorder.service: ${score:-?}"
  if [ -z "$score" ] || ! awk -v s="$score" 'BEGIN { exit !(s <= 3.0) }'; then
    echo "check_package: exposure score ${score:-unknown} above 3.0:" >&2
    echo "$report" >&2
    bad=1
  fi
  grep -qx 'DevicePolicy=closed' "$unit" ||
    { echo "check_package: the unit lacks DevicePolicy=closed" >&2; bad=1; }
  if [ "$(grep -c '^DeviceAllow=' "$unit")" = 0 ] || grep '^DeviceAllow=' "$unit" | grep -qv '^DeviceAllow=char-hidraw rw$'; then
    echo "check_package: the unit allows devices other than hidraw" >&2; bad=1
  fi
  # As systemd sees it, implied entries included (ProtectClock= would add char-rtc).
  local acl
  acl=$(grep -o 'device ACL.*' <<<"$report" | tr ' ' '\n' | grep -E '^(char|block)-' | tr '\n' ' ')
  [ "$acl" = "char-hidraw:rw " ] ||
    { echo "check_package: the unit's devices are \"$acl\", not hidraw alone" >&2; bad=1; }
  mkdir -p "$scratch/root/etc"
  cp -r "$root/usr" "$scratch/root/"
  local users
  users=$(systemd-sysusers --dry-run --root="$scratch/root" 2>&1) || true
  grep -q "Creating user 'ksvmon'" <<<"$users" ||
    { echo "check_package: sysusers.d does not make the user ksvmon: $users" >&2; bad=1; }
  "$root/usr/bin/ksvmon-recorder" --version >"$scratch/version.txt" 2>&1 &&
    grep -q "$(dpkg-deb -f "$DEB" Version)" "$scratch/version.txt" ||
    { echo "check_package: ksvmon-recorder --version failed:" >&2; cat "$scratch/version.txt" >&2; bad=1; }
  local libs
  libs=$(ldd "$root/usr/bin/ksvmon-recorder") || { echo "check_package: ldd ksvmon-recorder failed" >&2; bad=1; }
  if grep -qE 'libQt6(Gui|Widgets)' <<<"$libs"; then
    echo "check_package: ksvmon-recorder links Qt Gui or Widgets" >&2; bad=1
  fi
  rm -rf "$scratch"
  return $bad
}

ROOT=$(mktemp -d)
trap 'rm -rf "$ROOT"' EXIT
dpkg-deb -x "$DEB" "$ROOT"
# Installed, the executable keeps its files in the user's folder, never beside itself: run the
# packaged one as /usr/bin/ksvmon (its bin folder bound over /usr/bin in a mount namespace of its
# own) and see where it starts its log.
HOME_T="$ROOT/home"
mkdir -p "$HOME_T"
if unshare -m true 2>/dev/null; then
  env -u XDG_DATA_HOME HOME="$HOME_T" QT_QPA_PLATFORM=offscreen \
    unshare -m sh -c 'mount --bind "$0/usr/bin" /usr/bin && exec /usr/bin/ksvmon' "$ROOT" \
    >"$ROOT/run.log" 2>&1 &
  pid=$!
  for _ in $(seq 600); do
    [ -e "$HOME_T/.local/share/ksvmon/log.txt" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if [ ! -e "$HOME_T/.local/share/ksvmon/log.txt" ]; then
    echo "check_package: /usr/bin/ksvmon did not start in ~/.local/share/ksvmon:" >&2
    cat "$ROOT/run.log" >&2
    fail=1
  fi
  if [ -n "$(find "$ROOT/usr/bin" -mindepth 1 ! -name 'ksvmon*' -print -quit)" ]; then
    echo "check_package: /usr/bin/ksvmon wrote into its own folder" >&2
    fail=1
  fi
else
  echo "check_package: no mount namespace here, the installed program folder is not checked"
fi
# The stripped tools still run and answer.
for tool in ksvmon-export ksvmon-fit; do
  if [ -x "$ROOT/usr/bin/$tool" ]; then
    "$ROOT/usr/bin/$tool" --help >"$ROOT/$tool-help.txt" 2>&1 && [ -s "$ROOT/$tool-help.txt" ] ||
      { echo "check_package: /usr/bin/$tool --help failed:" >&2; cat "$ROOT/$tool-help.txt" >&2; fail=1; }
  fi
done
if [ "$recorder" = 1 ] && [ -x "$ROOT/usr/bin/ksvmon-recorder" ]; then
  check_service "$ROOT" || fail=1
fi
for size in 16 32 48 64 128 256; do
  png="$ROOT/usr/share/icons/hicolor/${size}x${size}/apps/ksvmon.png"
  [ -f "$png" ] || continue
  # PNG: the width and height are the big-endian words at bytes 16 and 20.
  dims=$(od -An -tx1 -j16 -N8 "$png" | tr -d ' \n')
  [ "$dims" = "$(printf '%08x%08x' "$size" "$size")" ] ||
    { echo "check_package: the ${size}x${size} icon is $dims" >&2; fail=1; }
done

desktop-file-validate "$ROOT/usr/share/applications/ru.kalvos.ksvmon.desktop" || fail=1
# The lab's settings survive upgrades; the readers the README names are suggested.
dpkg-deb -I "$DEB" conffiles | grep -qx /etc/ksvmon/ksvmon.ini ||
  { echo "check_package: /etc/ksvmon/ksvmon.ini is not a conffile" >&2; fail=1; }
dpkg-deb -f "$DEB" Suggests | grep -q 'sqlite3' ||
  { echo "check_package: Suggests lacks sqlite3" >&2; fail=1; }
appstreamcli validate-tree --no-net "$ROOT" || fail=1
echo "== lintian"
lintian --fail-on error --display-info "$DEB" || fail=1

if [ "$fail" -ne 0 ]; then
  echo "check_package: FAILED" >&2
  exit 1
fi
echo "check_package: $DEB passed"
