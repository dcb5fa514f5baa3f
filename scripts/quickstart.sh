#!/usr/bin/env bash
# First run on a fresh Debian machine: installs what building needs, builds the four
# converters only (no tests, no benchmarks), converts the bundled sample table and
# says what it wrote. Usage: scripts/quickstart.sh [TARGET.xls]
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:-/tmp/customers.xls}
# The package manager's lines go to a log, shown only when the install fails.
log=$(mktemp -t kzexport-deps.XXXXXX.log)
echo "Installing the build tools (log: $log)..."
if ! KZ_BUILD_ONLY=1 scripts/deps.sh >"$log" 2>&1; then
  cat "$log" >&2
  echo "Installing the build tools failed; the lines above are from $log." >&2
  exit 1
fi
cmake --preset programs >/dev/null
cmake --build --preset programs
build/programs/programs/sheetconv/sheetconv samples/customers.dbf "$target"
echo "Wrote $target ($(stat -c %s "$target") bytes) from samples/customers.dbf."
echo "The converters are in build/programs/programs/: sheetconv, pageconv, docconv, baseconv."
