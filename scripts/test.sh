#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds everything and runs every test (unit, GUI offscreen).
# KSV_SANITIZE_TOO=1 also builds and runs the tests with ASan + UBSan (CI does).
# KSV_CORE_ONLY_TOO=1 also configures without the GUI and runs the core's tests alone, which
# proves that the core builds and passes with no Qt, hidapi or udev (CI does).
# KSV_TSAN_TOO=1 also runs the HID worker hand-off tests and the restore's reading threads under
# ThreadSanitizer (CI does).
# KSV_PACKAGE_TOO=1 also makes the Debian package from build/ and checks it with lintian and the
# desktop and AppStream validators (scripts/check_package.sh; CI does).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
export QT_QPA_PLATFORM=offscreen
JOBS=$(nproc)

# Configured for the package's prefix, so that the same build is packaged below.
BUILD=${KSV_BUILD_DIR:-build}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr
cmake --build "$BUILD" -j"$JOBS"
ctest --test-dir "$BUILD" --output-on-failure -j"$JOBS"

if [ "${KSV_PACKAGE_TOO:-0}" = 1 ]; then
  JOBS=$JOBS bash scripts/check_package.sh "$BUILD"
fi

if [ "${KSV_CORE_ONLY_TOO:-0}" = 1 ]; then
  CORE_BUILD=${KSV_CORE_BUILD_DIR:-build-core}
  cmake -S . -B "$CORE_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKSV_BUILD_GUI=OFF
  cmake --build "$CORE_BUILD" -j"$JOBS"
  ctest --test-dir "$CORE_BUILD" --output-on-failure -j"$JOBS"
fi

if [ "${KSV_SANITIZE_TOO:-0}" = 1 ]; then
  ASAN_BUILD=${KSV_ASAN_BUILD_DIR:-build-asan}
  cmake -S . -B "$ASAN_BUILD" -DCMAKE_BUILD_TYPE=Debug -DKSV_SANITIZE=ON -DKSV_BUILD_BENCH=OFF
  cmake --build "$ASAN_BUILD" -j"$JOBS"
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp
  ctest --test-dir "$ASAN_BUILD" --output-on-failure -j"$JOBS"
fi

if [ "${KSV_TSAN_TOO:-0}" = 1 ]; then
  KSV_TSAN_BUILD_DIR=${KSV_TSAN_BUILD_DIR:-build-tsan} bash scripts/tsan.sh
fi
