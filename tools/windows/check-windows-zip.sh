#!/bin/sh
# Checks that the Windows zip holds a counterpart of everything the native
# build installs:
#
#   tools/windows/check-windows-zip.sh ZIP NATIVE_BUILD_DIR
#
# each program of bin/ as PROGRAM.exe, importing only DLLs that come with
# Windows; each manual page of share/man/man1/ as PAGE.txt; each data file
# of share/pixdex/ with the same bytes; convert-folder.cmd, README.md, each
# page of docs/ and LICENSE.txt.
set -eu

if [ $# -ne 2 ]; then
  echo "usage: $0 ZIP NATIVE_BUILD_DIR" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/../.." && pwd)
zip=$1
name=$(basename "$zip" .zip)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/windows-zip.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cmake --install "$2" --prefix "$scratch/native" >/dev/null
unzip -q "$zip" -d "$scratch/zip"
unpacked=$scratch/zip/$name
status=0
fail() { echo "FAILED: $*"; status=1; }

for program in "$scratch"/native/bin/*; do
  exe=$unpacked/$(basename "$program").exe
  if [ -f "$exe" ]; then
    sh "$root/tools/windows/check-windows-imports.sh" "$exe" >/dev/null || status=1
  else
    fail "$name has no $(basename "$exe")"
  fi
done
for page in "$scratch"/native/share/man/man1/*.1; do
  text=$(basename "$page" .1).txt
  [ -s "$unpacked/$text" ] || fail "$name has no $text"
done
for data in "$scratch"/native/share/pixdex/*; do
  [ -f "$data" ] || continue
  cmp "$data" "$unpacked/$(basename "$data")" ||
    fail "$name has no copy of $(basename "$data")"
done
for file in convert-folder.cmd README.md LICENSE.txt $(cd "$root" && echo docs/*); do
  [ -s "$unpacked/$file" ] || fail "$name has no $file"
done
[ "$status" -eq 0 ] && echo "$name holds every program, page and data file of the native build: $(cd "$unpacked" && echo *)"
exit $status
