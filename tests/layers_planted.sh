#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The layer check on copies of src/ with a fault planted in each: it must pass on the clean copy
# and fail on every planted one, naming the fault.
set -uo pipefail
root=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0

fresh() {
  rm -rf "$tmp/t"
  mkdir -p "$tmp/t/scripts"
  cp -r "$root/src" "$tmp/t/src"
  cp "$root/scripts/check_layers.sh" "$tmp/t/scripts/"
}
# expect <what the check must print> <name>: runs the check on the planted copy.
expect() {
  local out
  out=$(bash "$tmp/t/scripts/check_layers.sh" "$tmp/t" 2>&1)
  if [ $? -eq 0 ] || ! grep -qF -- "$1" <<<"$out"; then
    echo "FAIL: $2: the check did not report \"$1\""
    echo "$out"
    failed=1
  else
    echo "ok: $2"
  fi
}

fresh
if ! bash "$tmp/t/scripts/check_layers.sh" "$tmp/t"; then
  echo "FAIL: the clean tree does not pass"
  exit 1
fi

fresh  # two units including each other through their sources
echo '#include "gui/chart/chart_plot.h"' >>"$tmp/t/src/gui/chart/summary_graph.cpp"
expect "include circle: gui/chart/" "circle of two chart units"

fresh  # a circle of three units in core
mkdir -p "$tmp/t/src/core/planted"
printf '#pragma once\n#include "core/planted/b.h"\n' >"$tmp/t/src/core/planted/a.h"
printf '#pragma once\n#include "core/planted/c.h"\n' >"$tmp/t/src/core/planted/b.h"
printf '#pragma once\n' >"$tmp/t/src/core/planted/c.h"
printf '#include "core/planted/c.h"\n#include "core/planted/a.h"\n' >"$tmp/t/src/core/planted/c.cpp"
expect "include circle: core/planted/" "circle of three core units"

fresh  # the GUI's common ground reaching into a page
echo '#include "gui/graphs/readout.h"' >>"$tmp/t/src/gui/common/file_path.cpp"
expect "gui/common includes another gui folder" "gui/common including a page"

fresh  # core including Qt
echo '#include <QString>' >>"$tmp/t/src/core/text/text.cpp"
expect "src/core/text/text.cpp" "core including Qt"

fresh  # the remote view including the GUI
mkdir -p "$tmp/t/src/net"
echo '#include "gui/common/texts.h"' >"$tmp/t/src/net/planted.cpp"
expect "src/net/planted.cpp" "net including gui"

exit $failed
