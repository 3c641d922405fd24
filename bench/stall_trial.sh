#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# stall_trial.sh [build folder] [seconds] [points] [folder]: the recording trial in a real window
# under Xvfb while another process writes and syncs 64 MiB on the same disk in a loop; prints
# the GUI thread's longest stall (goal 50 ms). The program folder and the load's file are made in
# `folder` (default: the build folder), on the disk to be loaded.
set -euo pipefail
BUILD=${1:-build}
SECONDS_=${2:-60}
POINTS=${3:-0}
FOLDER=${4:-$BUILD}
LOAD=$(mktemp -d "$FOLDER/ksv-load-XXXXXX")
cleanup() {
  if [ -n "${DD_PID:-}" ]; then
    kill "$DD_PID" 2>/dev/null || true
    wait "$DD_PID" 2>/dev/null || true
  fi
  rm -rf "$LOAD"
}
trap cleanup EXIT
( while :; do dd if=/dev/zero of="$LOAD/load.bin" bs=1M count=64 conv=fsync status=none; done ) &
DD_PID=$!
sleep 2  # the load under way
bash "$(dirname "$0")/recording_trial.sh" "$BUILD" "$SECONDS_" "$POINTS" 0 "$FOLDER" 1
