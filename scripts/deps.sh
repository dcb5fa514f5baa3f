#!/usr/bin/env bash
# Installs what building and testing KzExport needs on Debian 12 (run as root or with sudo).
# Build: compiler, CMake, Ninja, GoogleTest, Google Benchmark.
# Test-time readers (tests that need one skip when it is missing): xlrd, Gnumeric, LibreOffice,
# pandoc, Chromium, mdbtools, and the npm packages mdb-reader and xlsx (SheetJS).
set -euo pipefail
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
here=$(cd "$(dirname "$0")/.." && pwd)
export DEBIAN_FRONTEND=noninteractive
BUILD_PKGS="g++ clang libclang-rt-14-dev cmake ninja-build libgtest-dev libgmock-dev libbenchmark-dev"
READER_PKGS="python3 python3-xlrd mdbtools pandoc libreoffice-calc-nogui libreoffice-writer-nogui chromium nodejs npm"
missing=""
for p in $BUILD_PKGS ${KZ_NO_READERS:+} $([ -n "${KZ_NO_READERS:-}" ] || echo "$READER_PKGS"); do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends $missing
fi
if [ -z "${KZ_NO_READERS:-}" ] && [ ! -d "$here/tests/node/node_modules/mdb-reader" ]; then
  (cd "$here/tests/node" && npm install --no-audit --no-fund --silent)
fi
