#!/usr/bin/env bash
# Runs clang-tidy's naming check (.clang-tidy) over the product's sources with
# the compile commands of a configured build tree (default build/release),
# two files at a time. Prints the offending names and exits 1 when there are
# any; skips with a message when clang-tidy is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
tidy=$(command -v clang-tidy || command -v clang-tidy-14 || true)
if [ -z "$tidy" ]; then
  echo "check-names: clang-tidy is not installed; naming not checked" >&2
  exit 0
fi
if [ ! -f "$build/compile_commands.json" ]; then
  echo "check-names: no $build/compile_commands.json (configure the build first)" >&2
  exit 1
fi
files=$(git ls-files 'platform/*.cpp' 'engine/*.cpp' 'cellfile/*.cpp' 'formats/*.cpp' 'programs/*.cpp')
# shellcheck disable=SC2086
found=$(printf '%s\n' $files | xargs -P 2 -n 8 "$tidy" -p "$build" --quiet 2>/dev/null | grep -E 'warning:|error:' || true)
if [ -n "$found" ]; then
  echo "$found"
  exit 1
fi
exit 0
