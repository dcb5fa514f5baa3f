#!/usr/bin/env bash
# Builds the release and the sanitize (ASan + UBSan) trees and runs every test in both.
set -euo pipefail
cd "$(dirname "$0")/.."
for preset in release sanitize; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" -j2 --timeout 900
done
