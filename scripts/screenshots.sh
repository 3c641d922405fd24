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
#   KSV_SCREEN       the Xvfb screen (default 1280x800)
#   KSV_SCALE        QT_SCALE_FACTOR (default 1)
#   KSV_SCENES       "window": the window's behaviour at that size and scale instead (resizing,
#                    the polling pause, questions, input, dialogs, keys; ksv_screens --window)
# With openbox installed it frames the windows, so the pictures show the real title bars.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
if ! command -v xvfb-run >/dev/null || ! command -v xauth >/dev/null ||
   ! command -v openbox >/dev/null; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y xvfb xauth openbox
fi
BUILD=${KSV_RELEASE_DIR:-build-release}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DKSV_BUILD_TESTS=OFF -DKSV_BUILD_BENCH=OFF
cmake --build "$BUILD" -j"${KSV_JOBS:-$(nproc)}" --target ksvmon ksv_screens
# A fresh demo folder each time, so that the screenshots do not depend on an earlier run.
DEMO="$BUILD/screenshots-demo"
OUT="$BUILD/screenshots"
rm -rf "$DEMO" "$OUT"
bash scripts/make_demo_folder.sh "$BUILD/src/app/ksvmon" "$DEMO"
ARGS=("$DEMO" "$OUT" "${KSV_RECORD_MS:-8000}")
[ "${KSV_SCENES:-}" = window ] && ARGS=(--window "${ARGS[@]}")
# The screen and the window manager, then the tool on the X server (not offscreen).
xvfb-run -a -s "-screen 0 ${KSV_SCREEN:-1280x800}x24" sh -c '
  command -v openbox >/dev/null && { openbox >/dev/null 2>&1 & sleep 1; }
  QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$0" exec timeout 300 "$@"' \
  "${KSV_SCALE:-1}" "$BUILD/tools/ksv_screens" "${ARGS[@]}"
echo "Screenshots in $OUT"
