#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the HID worker hand-off tests with ThreadSanitizer and runs them: every hidapi call on
# a device from its worker thread, reports and errors handed to the GUI thread as queued calls.
# The same for the restore's reading threads (the journal read in stretches at once).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${KSV_TSAN_BUILD_DIR:-build-tsan}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKSV_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target ksv_test_hid_threads ksv_test_core_journal
export QT_QPA_PLATFORM=offscreen
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp"
# Several rounds: the interleavings differ from run to run.
"$BUILD/tests/threads/ksv_test_hid_threads" --gtest_repeat="${KSV_TSAN_REPEAT:-20}" --gtest_brief=1
"$BUILD/tests/ksv_test_core_journal" --gtest_filter='Recording_load.*' \
  --gtest_repeat="${KSV_TSAN_REPEAT:-10}" --gtest_brief=1
