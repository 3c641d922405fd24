#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# run_under_wm.sh <test executable> [arguments]: runs it on a 1366x768 Xvfb screen with openbox
# at QT_SCALE_FACTOR=1.5, as a laptop user with a large font setting has it. Exit 77 (skipped)
# when Xvfb or openbox is not installed.
command -v xvfb-run >/dev/null 2>&1 && command -v openbox >/dev/null 2>&1 || exit 77
exec xvfb-run -a -s "-screen 0 1366x768x24" sh -c '
  openbox >/dev/null 2>&1 &
  wm=$!
  sleep 1
  QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=1.5 LC_ALL=ru_RU.UTF-8 "$@"
  rc=$?
  kill $wm 2>/dev/null
  exit $rc' sh "$@"
