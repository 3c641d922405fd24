#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The layers, from their includes: src/core includes only core/… and standard headers (plus
# SQLite and the header-only Eigen); src/export (the export formats) only core/… and export/…;
# src/hid and src/sim never include gui/…; src/net includes only core/… and net/…, and no Qt
# Widgets; gui/common no other gui folder; no include circle anywhere in src/; every project
# include under src/ names its layer. Prints each offending line and fails when there is one.
set -uo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root" || exit 2
bad=0
report() { echo "layer check: $1"; bad=1; }

while IFS= read -r line; do
  report "$line"
done < <(grep -rnE '^\s*#\s*include\s*"' src | grep -vE '#\s*include\s*"(core|export|gui|hid|sim|net|app)/')

# Core: quoted includes must be core/…; angle includes must be standard (no dot, no slash),
# sqlite3.h, Eigen's, or the POSIX headers of files, signals and child processes.
while IFS= read -r line; do
  report "$line"
done < <(grep -rnE '^\s*#\s*include\s*"' src/core | grep -vE '#\s*include\s*"core/')
while IFS= read -r line; do
  report "$line"
done < <(grep -rnE '^\s*#\s*include\s*<' src/core |
         grep -vE '#\s*include\s*<([a-z_0-9]+|sqlite3\.h|Eigen/[A-Za-z]+|unistd\.h|fcntl\.h|signal\.h|spawn\.h|sys/[a-z_]+\.h)>')

while IFS= read -r line; do
  report "$line"
done < <(grep -rnE '^\s*#\s*include\s*"gui/' src/hid src/sim)
while IFS= read -r line; do
  report "$line"
done < <(grep -rnE '^\s*#\s*include\s*"net/' src/gui src/hid src/sim)

# The remote view: net → core only; Qt Core and Network, never Widgets or Gui.
while IFS= read -r line; do
  report "$line"
done < <(grep -rnE '^\s*#\s*include\s*"' src/net | grep -vE '#\s*include\s*"(core|net)/')
while IFS= read -r line; do
  report "$line"
done < <(grep -rnE '^\s*#\s*include\s*<(QtWidgets|QtGui|QWidget|QApplication|QGuiApplication)' src/net)
while IFS= read -r line; do
  report "$line"
done < <(grep -nE 'Qt6::(Widgets|Gui)|ksv_(gui|hid|sim|app)' src/net/CMakeLists.txt)

# Export: no Qt, no window; the core and its own files only.
while IFS= read -r line; do
  report "$line"
done < <(grep -rnE '^\s*#\s*include\s*"' src/export | grep -vE '#\s*include\s*"(core|export)/')
while IFS= read -r line; do
  report "$line"
done < <(grep -rnE '^\s*#\s*include\s*<Q' src/export)

# gui/common is the ground the windows stand on: it includes no other gui folder.
while IFS= read -r line; do
  report "gui/common includes another gui folder: $line"
done < <(grep -rnE '^\s*#\s*include\s*"gui/' src/gui/common | grep -vE '#\s*include\s*"gui/common/')

# No circle of includes anywhere in src/: a unit is a header with its sources (graphs_page.cpp
# including graph_list.h and graph_list.cpp including graphs_page.h is a circle). Prints each
# circle found.
while IFS= read -r line; do
  report "include circle: $line"
done < <(grep -rE '^\s*#\s*include\s*"(core|gui|hid|sim|app|net|export)/' src |
         sed -E 's|^src/([A-Za-z0-9_/]+)\.[a-z]+:.*"([A-Za-z0-9_/]+)\.[a-z]+".*|\1 \2|' |
         awk '
  $1 != $2 { edges[$1] = edges[$1] " " $2; nodes[$1] = 1; nodes[$2] = 1 }
  # Depth-first; state 1 = on the current path, 2 = done. path holds the units on the path.
  function visit(u, path,   n, i, v, list) {
    state[u] = 1
    n = split(edges[u], list, " ")
    for (i = 1; i <= n; ++i) {
      v = list[i]
      if (state[v] == 1) {
        print substr(path, index(path " ", " " v " ") + 1) " -> " v
      } else if (state[v] != 2) {
        visit(v, path " -> " v)
      }
    }
    state[u] = 2
  }
  END { for (u in nodes) if (state[u] != 2) visit(u, " " u) }')

if [ "$bad" -ne 0 ]; then
  echo "layer check failed"
  exit 1
fi
echo "layer check: clean"
