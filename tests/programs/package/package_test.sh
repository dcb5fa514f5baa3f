#!/usr/bin/env bash
# Builds the Debian package from this build tree, unpacks it into a scratch root and
# runs each converter from there on the sample table.
# Usage: package_test.sh BUILD_DIR SOURCE_DIR   (exit 77: skipped)
set -euo pipefail
build=$1 source=$2
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
(cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1) ||
  { cat "$scratch/cpack.log"; exit 1; }
deb=$(ls "$scratch"/out/kzexport_*_*.deb)
version=$(dpkg-deb -f "$deb" Version)
arch=$(dpkg-deb -f "$deb" Architecture)
[ "$(basename "$deb")" = "kzexport_${version}_${arch}.deb" ] || { echo "unexpected name $deb"; exit 1; }
depends=$(dpkg-deb -f "$deb" Depends)
echo "$depends" | grep -q 'libc6' || { echo "no computed dependencies: $depends"; exit 1; }
# Opened at run time for .xlsx targets, not linked: named by the package itself.
echo "$depends" | grep -q 'libxlsxwriter' || { echo "no dependency on libxlsxwriter: $depends"; exit 1; }
dpkg-deb -x "$deb" "$scratch/root"
for page in sheetconv pageconv docconv baseconv; do
  ls "$scratch/root/usr/share/man/man1/$page.1"* >/dev/null || { echo "man page $page missing"; exit 1; }
done
cd "$scratch"
bin=$scratch/root/usr/bin
"$bin/sheetconv" "$source/samples/customers.dbf" out.xls
"$bin/sheetconv" "$source/samples/customers.dbf" out.xlsx
"$bin/pageconv" "$source/samples/customers.dbf" out.htm
"$bin/docconv" "$source/samples/customers.dbf" out.rtf
"$bin/baseconv" "$source/samples/customers.dbf" out.mdb Customers
for f in out.xls out.xlsx out.htm out.rtf out.mdb; do
  [ -s "$f" ] || { echo "$f was not written"; exit 1; }
done
grep -q '<TABLE' out.htm || grep -qi '<table' out.htm || { echo "page holds no table"; exit 1; }
echo "package $(basename "$deb") installs and its four programs run"
