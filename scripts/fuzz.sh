#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each for SECONDS seconds
# (default 60), starting from its committed seeds. New inputs go to a scratch corpus in the
# build folder; a crash stops with the failing input there (crash-*), to be copied into
# fuzz/regressions/<target>/ once fixed. Inputs go up to MAX_LEN bytes (default 1 MiB + 4 KiB,
# past the settings file's size limit), so that size problems are in reach; the length limit is
# not grown step by step (-len_control=0), else a minute's run stays below a few KiB. An input
# that takes longer than 10 s or more than 2 GB is a failure too.
#   [MAX_LEN=n] scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-60}
MAX_LEN=${MAX_LEN:-1052672}
shift || true
ROOT=$PWD
BUILD=$(realpath -m "${KSV_FUZZ_BUILD_DIR:-build-fuzz}")
CC=${CC:-clang-14} CXX=${CXX:-clang++-14} cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKSV_FUZZ=ON -DKSV_BUILD_GUI=OFF -DKSV_BUILD_BENCH=OFF -DKSV_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target ksv_fuzzers

TARGETS=("$@")
if [ ${#TARGETS[@]} -eq 0 ]; then
  for src in fuzz/fuzz_*.cpp; do
    t=$(basename "$src" .cpp)
    [ -x "$BUILD/fuzz/$t" ] && TARGETS+=("$t")
  done
fi

# The file harnesses write scratch files: keep them in memory when we can.
[ -d /dev/shm ] && export TMPDIR=/dev/shm
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for t in "${TARGETS[@]}"; do
  work="$BUILD/fuzz/run/$t"
  mkdir -p "$work/corpus"
  echo "== $t: ${SECONDS_EACH}s"
  if ! (cd "$work" && "$BUILD/fuzz/$t" -max_total_time="$SECONDS_EACH" -max_len="$MAX_LEN" \
        -len_control=0 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 corpus "$ROOT/fuzz/corpus/$t" 2>"$work/log.txt"); then
    echo "   FAILED: see $work/log.txt and $work/crash-*"
    status=1
  fi
  grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb|Done)" "$work/log.txt" | sed 's/^/   /' || true
  # The largest input the run kept.
  largest=$(find "$work/corpus" -type f -printf '%s\n' 2>/dev/null | sort -n | tail -1)
  echo "   largest kept input: ${largest:-0} bytes"
done
exit $status
