#!/usr/bin/env bash
# Builds the release and the sanitize (ASan + UBSan) trees and runs every test in both.
# The sanitize run leaves out the LibreOffice reader checks and BASECONV's kill checks:
# they time LibreOffice and the disk, not our code, and the release run makes them (the
# converters themselves still run under the sanitizers in every other end-to-end, reader
# and corpus test).
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
for preset in release sanitize; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  exclude=()
  [ "$preset" = sanitize ] && exclude=(-E 'LibreOffice|BaseconvKill')
  ctest --preset "$preset" -j2 --timeout 900 "${exclude[@]}" || status=1
done
exit $status
