#!/usr/bin/env bash
# clang-tidy over the game's sources (src, app, tools) with .clang-tidy's checks; fails on any
# finding. Needs a configured default build (its compile_commands.json).
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build/default/compile_commands.json ] || cmake --preset default >/dev/null
root="$(pwd)"
run-clang-tidy -p build/default -j "$(nproc)" -quiet "^${root}/(src|app|tools)/" >build/default/tidy.log 2>&1 || {
  sed "s/\x1b\[[0-9;]*m//g" build/default/tidy.log | grep -E "(warning|error):" | sort -u
  echo "clang-tidy found the above (whole log: build/default/tidy.log)"
  exit 1
}
echo "clang-tidy: no findings"
