#!/usr/bin/env bash
# Installs what building and testing KzExport needs on Debian 12 (as root, or through sudo).
# Build: compiler, CMake, Ninja, GoogleTest.
# Test-time readers (a test that needs a missing one skips with a message): xlrd, LibreOffice,
# pandoc, unrtf, Chromium, mdbtools, strace (stops runs at a chosen write), and the npm packages
# mdb-reader and xlsx (SheetJS).
# KZ_BUILD_ONLY=1 installs the build tools alone.
set -euo pipefail
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
here=$(cd "$(dirname "$0")/.." && pwd)
export DEBIAN_FRONTEND=noninteractive

pkgs="g++ clang libclang-rt-14-dev cmake ninja-build pkg-config libgtest-dev libgmock-dev"
pkgs="$pkgs libgsf-1-dev libxlsxwriter-dev"
if [ -z "${KZ_BUILD_ONLY:-}" ]; then
  pkgs="$pkgs python3 python3-xlrd python3-openpyxl mdbtools pandoc libreoffice-calc-nogui libreoffice-writer-nogui"
  pkgs="$pkgs clang-format clang-tidy chromium fonts-dejavu-core gnumeric libapache-poi-java default-jre-headless poppler-utils unrtf dpkg-dev parallel strace"
  # Node.js may come from elsewhere with its own npm; Debian's npm conflicts with that one.
  command -v npm >/dev/null || pkgs="$pkgs nodejs npm"
fi

missing=""
for p in $pkgs; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends $missing
fi

if [ -z "${KZ_BUILD_ONLY:-}" ] && [ ! -d "$here/tests/node/node_modules/mdb-reader" ]; then
  (cd "$here/tests/node" && npm install --no-audit --no-fund --loglevel=error)
fi
