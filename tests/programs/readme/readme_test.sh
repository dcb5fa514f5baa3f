#!/usr/bin/env bash
# Runs the README's command lines as a user would, in order, in a scratch folder
# holding a copy of the sample table, with the built converters on PATH. Lines that
# install, build or package are left out (the CI run does those), and a line whose
# outside reader is not installed is skipped with a message.
# Usage: readme_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
source_dir=$1 build=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -r "$source_dir/samples" "$scratch/samples"
export PATH="$build/programs/sheetconv:$build/programs/pageconv:$build/programs/docconv:$build/programs/baseconv:$PATH"
export HOME="$scratch/home" LC_ALL=C.UTF-8
mkdir -p "$HOME"
cd "$scratch"
failed=0 ran=0
while IFS= read -r line; do
  case "$line" in
    *quickstart.sh*|*deps.sh*|*cmake*|*cpack*|"apt "*) continue ;;
  esac
  missing=""
  for tool in python3 libreoffice chromium pandoc mdb-tables mdb-export parallel; do
    if [[ "$line" == *"$tool "* ]] && ! command -v "$tool" >/dev/null; then missing=$tool; fi
  done
  if [[ "$line" == *"import xlrd"* ]] && ! python3 -c "import xlrd" 2>/dev/null; then missing=xlrd; fi
  if [ -n "$missing" ]; then
    echo "SKIP ($missing is not installed): $line"
    continue
  fi
  ran=$((ran + 1))
  if ! out=$(timeout 300 bash -c "set -e; $line" 2>&1); then
    echo "FAILED: $line"
    echo "$out" | tail -5
    failed=1
  fi
done < <(sed -n 's/^    \(.*\)$/\1/p' "$source_dir/README.md")
echo "$ran README lines run"
[ "$ran" -gt 0 ] || { echo "no README line found"; exit 1; }
exit $failed
