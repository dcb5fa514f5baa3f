#!/usr/bin/env bash
# Checks the formatting, the libraries' DEPS and the naming rule, builds the release and the
# sanitize (ASan + UBSan) trees and runs every test in both.
# The sanitize run leaves out the LibreOffice reader checks, BASECONV's kill checks and the
# Debian package check: they time LibreOffice, the disk and the packager, not our code, and
# the release run makes them (the converters themselves still run under the sanitizers in
# every other end-to-end, reader and corpus test; the test programs holding nothing else are
# not built there). Test programs with long cases start first (kz_test's COST), as a fresh
# build tree has no timings yet.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
if ! unformatted=$(scripts/check-format.sh); then
  echo "Not formatted with .clang-format (run clang-format -i on them):" >&2
  echo "$unformatted" >&2
  status=1
fi
if ! undeclared=$(scripts/check-deps.py); then
  echo "Library DEPS that do not name exactly the libraries whose headers they include:" >&2
  echo "$undeclared" >&2
  status=1
fi
for preset in release sanitize; do
  cmake --preset "$preset" >/dev/null
  if [ "$preset" = release ] && ! misnamed=$(scripts/check-names.sh build/release); then
    echo "Names that break the naming rule of CONTRIBUTING.md (.clang-tidy):" >&2
    echo "$misnamed" >&2
    status=1
  fi
  cmake --build --preset "$preset"
  exclude=()
  [ "$preset" = sanitize ] && exclude=(-E 'LibreOffice|BaseconvKill|programs_package')
  ctest --preset "$preset" -j2 --timeout 900 "${exclude[@]}" || status=1
done
exit $status
