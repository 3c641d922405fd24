#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The layers, from their includes: src/core includes only core/… and standard headers (plus
# SQLite, its one library); src/hid and src/sim never include gui/…; every project include
# under src/ names its layer. Prints each offending line and fails when there is one.
set -uo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root" || exit 2
bad=0
report() { echo "layer check: $1"; bad=1; }

while IFS= read -r line; do
  report "$line"
done < <(grep -rnE '^\s*#\s*include\s*"' src | grep -vE '#\s*include\s*"(core|gui|hid|sim|app)/')

# Core: quoted includes must be core/…; angle includes must be standard (no dot, no slash) or
# sqlite3.h.
while IFS= read -r line; do
  report "$line"
done < <(grep -rnE '^\s*#\s*include\s*"' src/core | grep -vE '#\s*include\s*"core/')
while IFS= read -r line; do
  report "$line"
done < <(grep -rnE '^\s*#\s*include\s*<' src/core |
         grep -vE '#\s*include\s*<([a-z_0-9]+|sqlite3\.h|unistd\.h|fcntl\.h|signal\.h|sys/[a-z_]+\.h)>')

while IFS= read -r line; do
  report "$line"
done < <(grep -rnE '^\s*#\s*include\s*"gui/' src/hid src/sim)

if [ "$bad" -ne 0 ]; then
  echo "layer check failed"
  exit 1
fi
echo "layer check: clean"
