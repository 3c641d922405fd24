#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Screenshots of what a user sees: builds the program and the screenshot tool (release build),
# makes a fresh demo folder, runs the demo under Xvfb for a recording of a few seconds and saves
# PNG files of both pages of the main window, the "Адаптеры" menu, every dialog, the printed page
# (rendered with pdftoppm), the error box of a file that is not a graph file, the progress of a
# long open and the question at close into <build>/screenshots/ (not committed).
#   KSV_RELEASE_DIR  build folder (default build-release, shared with scripts/demo.sh)
#   KSV_RECORD_MS    length of the recording before the first screenshot (default 8000)
#   KSV_JOBS         parallel build jobs (default: the number of processors)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
if ! command -v xvfb-run >/dev/null || ! command -v xauth >/dev/null; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y xvfb xauth
fi
BUILD=${KSV_RELEASE_DIR:-build-release}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DKSV_BUILD_TESTS=OFF -DKSV_BUILD_BENCH=OFF
cmake --build "$BUILD" -j"${KSV_JOBS:-$(nproc)}" --target ksvmon ksv_screens
# A fresh demo folder each time, so that the screenshots do not depend on an earlier run.
DEMO="$BUILD/screenshots-demo"
OUT="$BUILD/screenshots"
rm -rf "$DEMO" "$OUT"
bash scripts/make_demo_folder.sh "$BUILD/src/app/ksvmon" "$DEMO"
xvfb-run -a -s "-screen 0 1280x800x24" \
  timeout 180 "$BUILD/tools/ksv_screens" "$DEMO" "$OUT" "${KSV_RECORD_MS:-8000}"
echo "Screenshots in $OUT"
