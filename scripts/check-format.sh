#!/usr/bin/env bash
# Checks that every tracked C++ file is formatted by the repository's
# .clang-format; names the files that are not and exits 1 when there are any.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "clang-format is not installed" >&2; exit 2; }
status=0
while IFS= read -r -d '' file; do
  if ! clang-format --dry-run --Werror "$file" >/dev/null 2>&1; then
    echo "$file"
    status=1
  fi
done < <(git ls-files -z -- '*.h' '*.cpp')
exit $status
