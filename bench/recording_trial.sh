#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# recording_trial.sh [build folder] [seconds] [points] [page] [folder] [stall]: the recording trial in a
# real window under Xvfb (1366x768), installing xvfb and xauth when missing; page 0 shows the
# graphs while recording, 1 the log; the program folder in `folder` when given (a temporary
# folder otherwise); stall 1 measures the GUI thread's stalls instead (a 10 ms probe and a resize
# every 2 s, which cost CPU of their own: bench/stall_trial.sh).
set -euo pipefail
BUILD=${1:-build}
SECONDS_=${2:-60}
POINTS=${3:-1000000}
PAGE=${4:-0}
FOLDER=${5:-}
STALL=${6:-0}
if ! command -v xvfb-run >/dev/null; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y xvfb xauth
fi
unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 1366x768x24" "$BUILD/bench/ksv_recording_trial" \
  --seconds "$SECONDS_" --points "$POINTS" --page "$PAGE" --stall "$STALL" ${FOLDER:+--dir "$FOLDER"}
