#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Debian package ksvmon_<version>_<arch>.deb in build-deb/ (installs what is missing
# with apt-get, using sudo when not root): a release build for the prefix /usr, without the
# tests and benchmarks. Install it with: sudo apt-get install ./build-deb/ksvmon_*.deb
#   KSV_DEB_DIR  build folder (default build-deb)
#   JOBS         parallel compile jobs (default: the number of processors)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
BUILD=${KSV_DEB_DIR:-build-deb}
# Debian's own compiler and linker flags, as a package built with debhelper gets them: stack
# protector, fortified C library calls, read-only relocations bound at start.
export DEB_BUILD_MAINT_OPTIONS=${DEB_BUILD_MAINT_OPTIONS:-hardening=+all}
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
      -DKSV_BUILD_TESTS=OFF -DKSV_BUILD_BENCH=OFF \
      -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags"
rm -f "$BUILD"/ksvmon_*.deb
cmake --build "$BUILD" -j"${JOBS:-$(nproc)}" --target package
ls "$BUILD"/ksvmon_*.deb
