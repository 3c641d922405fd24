#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages the build, the tests and the demo need.
set -euo pipefail
PKGS=(cmake g++ make pkg-config qt6-base-dev libqcustomplot-dev libhidapi-dev libudev-dev
      libgtest-dev libgmock-dev libbenchmark-dev clang-format libsqlite3-dev libeigen3-dev sqlite3
      fonts-dejavu-core locales qt6-translations-l10n poppler-utils python3 python3-pandas
      python3-openpyxl libxlsxwriter-dev
      librsvg2-bin dpkg-dev lintian appstream desktop-file-utils man-db xvfb xauth openbox)
# librsvg2-bin renders the PNG icons at build time; dpkg-dev (dpkg-shlibdeps) computes the
# package's Depends; lintian, appstream, desktop-file-utils and man-db check the package;
# clang-format checks the layout of the C++ files (the format.clang_format test);
# python3 (with pandas and openpyxl) reads the CSV and spreadsheet exports back;
# libxlsxwriter-dev writes the spreadsheet export; xvfb, xauth and openbox give the window test a
# real X server with a window manager.
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ] || [ "${KSV_FORCE_APT:-0}" = 1 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y "${PKGS[@]}"
fi
# The outside readers of the remote view's tests: a real Prometheus with promtool, headless
# Chromium, and node with npm for puppeteer-core (npm installs that into the build folder). Without
# the recommends: Prometheus would bring node_exporter and a web UI stack we do not need. node and
# npm count when present from elsewhere (NodeSource's nodejs carries npm and conflicts with
# Debian's npm package).
# LibreOffice without a GUI (about 85 MB, 47 s to install here) reads the exports back under
# ru_RU.
READERS=(prometheus chromium-headless-shell libreoffice-calc-nogui)
command -v node >/dev/null && command -v npm >/dev/null || READERS+=(nodejs npm)
missing=()
for p in "${READERS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
# A comma-decimal locale, so the locale-independence tests have something to prove.
if ! locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$'; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO localedef -i ru_RU -f UTF-8 ru_RU.UTF-8 || echo "note: could not generate ru_RU.UTF-8"
fi
