#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every C++ file of the tree is as .clang-format lays it out: prints the first differences of
# each file that drifts and fails. CLANG_FORMAT names another clang-format.
set -uo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root" || exit 2
fmt=${CLANG_FORMAT:-clang-format}
if [ -d .git ] || git rev-parse --git-dir >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t files < <(find src tests bench fuzz tools -name '*.cpp' -o -name '*.h')
fi
if ! "$fmt" --dry-run -Werror "${files[@]}"; then
  echo "format check failed: run $fmt -i on the files above"
  exit 1
fi
echo "format check: clean (${#files[@]} files)"
