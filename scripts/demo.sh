#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds a release build and starts ksvmon on the simulated network.
# The demo folder ./demo holds the executable and its files (ksvmon.ini, lnc.txt, lgc.txt, the
# log); delete it to start the demo afresh.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
BUILD=${KSV_RELEASE_DIR:-build-release}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DKSV_BUILD_TESTS=OFF -DKSV_BUILD_BENCH=OFF
cmake --build "$BUILD" -j"$(nproc)" --target ksvmon
DEMO=${KSV_DEMO_DIR:-demo}
bash scripts/make_demo_folder.sh "$BUILD/src/app/ksvmon" "$DEMO"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: run the demo on a desktop, or under xvfb-run." >&2
  exit 1
fi
exec "$DEMO/ksvmon"
