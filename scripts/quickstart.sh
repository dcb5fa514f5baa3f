#!/usr/bin/env bash
# First run on a fresh Debian machine: installs what building needs, builds the four
# converters only (no tests, no benchmarks), converts the bundled sample table and
# says what it wrote. Usage: scripts/quickstart.sh [TARGET.xls]
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:-/tmp/customers.xls}
KZ_BUILD_ONLY=1 scripts/deps.sh
cmake --preset programs >/dev/null
cmake --build --preset programs
build/programs/programs/sheetconv/sheetconv samples/customers.dbf "$target"
echo "Wrote $target ($(stat -c %s "$target") bytes) from samples/customers.dbf."
echo "The converters are in build/programs/programs/: sheetconv, pageconv, docconv, baseconv."
